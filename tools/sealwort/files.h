// Reading inputs whole and writing outputs so that a failed run never
// leaves a partial file or touches an existing one.
#pragma once

#include <string>

namespace sealwort::cli {

// The whole of a file, or of standard input for "-" or "".
std::string ReadAll(const std::string &path);

// The first line of a file, without its line break.
std::string ReadFirstLine(const std::string &path);

// Writes `data` to standard output for "-" or "", else to a temporary file
// beside `path` that replaces `path` only once it is complete.
void WriteAll(const std::string &path, const std::string &data);

// Fails when `input` and `output` name the same existing file.
void RequireDistinct(const std::string &input, const std::string &output);

}  // namespace sealwort::cli
