// The man page and the bash completion, made from the command's own option
// definitions, so that neither can name an option the command lacks or
// miss one it has.  The build writes both with the hidden options
// --generate-man and --generate-completion.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

namespace sealwort::cli {

// `date`: the release's (the CHANGELOG's newest entry), so builds repeat.
std::string ManPage(const CLI::App &app, const std::string &version, const std::string &date);

// The options whose value is one of a few words, and the words.
using Choices = std::vector<std::pair<std::string, std::vector<std::string>>>;
std::string BashCompletion(const CLI::App &app, const Choices &choices);

// How an option is spelled on the command line: "-o", "--output".
std::vector<std::string> Spellings(const CLI::Option &option);

// What an option's value is called ("FILE"), without the types and checks
// the parser adds to it; empty for a flag.
std::string ValueName(const CLI::Option &option);

// The help's lines for an option: its spellings and its value's name, and
// none of the parser's notes on types, ranges or exclusions.
class PlainFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option *option) const override;
};

}  // namespace sealwort::cli
