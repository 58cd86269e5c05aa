/*
 * Finds the known word closest to a mistyped one by filling an edit-distance table for each
 * candidate, then turns the winner into a hint or falls back to the caller's text.
 */
#include "suggest.h"

#include <algorithm>

namespace sealwort::cli {

namespace {

// Optimal string alignment distance: edits, and swaps of neighbours.
std::size_t Distance(const std::string &a, const std::string &b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b, so row and
  // column 0 are plain insertions and deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs 1 where two substitutions would cost 2: "hlep" is 1 from "help".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string Nearest(const std::string &word, const std::vector<std::string> &known) {
  std::string best;
  // With the strict comparison below, 3 admits distances 0 to 2, and a tie keeps the earlier
  // candidate.
  std::size_t bestDistance = 3;
  for (const std::string &candidate : known)
    if (const std::size_t d = Distance(word, candidate); d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  return best;
}

std::string Suggestion(const std::string &word, const std::vector<std::string> &known,
                       const std::string &otherwise) {
  const std::string best = Nearest(word, known);
  return best.empty() ? otherwise : " (did you mean '" + best + "'?)";
}

}  // namespace sealwort::cli
