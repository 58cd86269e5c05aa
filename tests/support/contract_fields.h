// The call contract's lines (tests/data/contract.tsv): tab-separated
// fields, each its text or "hex:" and its bytes.  For the tests' reader
// and for make_contract, which writes each build's copy.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace sealwort::test {

// A line's fields as they are written, an empty last one included.
inline std::vector<std::string> ContractFields(const std::string &line) {
  std::vector<std::string> fields;
  std::stringstream split(line);
  for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// A field's bytes: its text, or the bytes after "hex:".
inline std::string ContractValue(const std::string &field) {
  if (field.rfind("hex:", 0) != 0) return field;
  std::string bytes;
  for (std::size_t i = 4; i + 1 < field.size(); i += 2)
    bytes += static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace sealwort::test
