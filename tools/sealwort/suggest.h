// "Did you mean": the known word nearest a mistyped one.
#pragma once

#include <string>
#include <vector>

namespace sealwort::cli {

// The word of `known` within two edits (or one swap of neighbours) of
// `word`, the nearest first; empty when none is that close.
std::string Nearest(const std::string &word, const std::vector<std::string> &known);

// " (did you mean 'X'?)", or `otherwise` when nothing is near.
std::string Suggestion(const std::string &word, const std::vector<std::string> &known,
                       const std::string &otherwise);

}  // namespace sealwort::cli
