// The call contract (tests/data/contract.tsv, the build's copy at
// SEALWORT_TEST_CONTRACT) for the C and C++ tests.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/contract_fields.h"

namespace sealwort::test {

struct ContractRow {
  std::string kind, name, result;
  std::vector<std::string> arguments;
};

inline std::vector<ContractRow> ContractRows(const std::string &kind) {
  std::ifstream in(SEALWORT_TEST_CONTRACT);
  if (!in) throw std::runtime_error("cannot read " SEALWORT_TEST_CONTRACT);
  std::vector<ContractRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = ContractFields(line);
    for (std::string &field : fields) field = ContractValue(field);
    if (fields.size() < 3 || fields[0] != kind) continue;
    rows.push_back({fields[0], fields[1], fields[2], {fields.begin() + 3, fields.end()}});
  }
  return rows;
}

// The result of the row of `kind` for `function` over `arguments`.
inline std::string ContractAnswer(const std::string &kind, const std::string &function,
                                  const std::vector<std::string> &arguments) {
  for (const ContractRow &row : ContractRows(kind))
    if (row.name == function && row.arguments == arguments) return row.result;
  throw std::runtime_error("no contract row " + kind + " " + function);
}

}  // namespace sealwort::test
