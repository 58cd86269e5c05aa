// The man page and the bash completion, made from the command's own option
// definitions, so that neither can name an option the command lacks or
// miss one it has.  The build writes both with the hidden options
// --generate-man and --generate-completion.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace sealwort::cli {

// `date`: the release's (the CHANGELOG's newest entry), so builds repeat.
std::string ManPage(const CLI::App &app, const std::string &version, const std::string &date);
std::string BashCompletion(const CLI::App &app);

// How an option is spelled on the command line: "-o", "--output".
std::vector<std::string> Spellings(const CLI::Option &option);

}  // namespace sealwort::cli
