// Writes the call contract for this build: tests/data/contract.tsv as it
// stands when the build's default passphrase is the one its rows were made
// for, else with the default-passphrase rows made anew under this build's
// passphrase (the password-less functions are the password ones under it),
// so that another passphrase's build is held to its own answers.
//   usage: make_contract IN OUT
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sealwort.h"
#include "sealwort_build_config.h"
#include "support/contract_fields.h"

namespace {

using sealwort::test::ContractFields;
using sealwort::test::ContractValue;

// A field of the table: the text, or hex where a byte is not printable.
std::string Field(const std::string &bytes) {
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
  if (printable) return bytes;
  static const char digits[] = "0123456789abcdef";
  std::string hex = "hex:";
  for (const char c : bytes) {
    const auto d = static_cast<unsigned char>(c);
    hex += digits[d >> 4];
    hex += digits[d & 15];
  }
  return hex;
}

std::string Under(const std::string &passphrase, const std::string &message) {
  char *cipher = nullptr;
  if (!Sealwort_EncryptMessageWithPassword(passphrase.c_str(), message.c_str(), &cipher)) {
    std::cerr << "make_contract: cannot encrypt a row's message\n";
    std::exit(1);
  }
  std::string text = cipher;
  Sealwort_FreeBuffer(cipher);
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: make_contract IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_contract: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  std::string fingerprint;
  for (std::string line; std::getline(in, line);) {
    const auto fields = ContractFields(line);
    if (fields.size() == 3 && fields[0] == "setting" && fields[1] == "passphrase-fingerprint")
      fingerprint = fields[2];
    lines.push_back(line);
  }
  const bool same = fingerprint == SEALWORT_PASSPHRASE_FINGERPRINT;
  const std::string passphrase = sealwort::config::DefaultPassphrase();
  std::ofstream out(argv[2]);
  for (const std::string &line : lines) {
    auto fields = ContractFields(line);
    if (!same && fields.size() == 3 && fields[0] == "setting" &&
        fields[1] == "passphrase-fingerprint") {
      fields[2] = SEALWORT_PASSPHRASE_FINGERPRINT;
    } else if (!same && fields.size() == 4 && fields[0] == "default") {
      if (fields[1] == "EncryptMessage")
        fields[2] = Under(passphrase, ContractValue(fields[3]));
      else if (fields[1] == "DecryptMessage")
        fields[3] = Field(Under(passphrase, ContractValue(fields[2])));
      else {
        std::cerr << "make_contract: no rule for default " << fields[1] << "\n";
        return 1;
      }
    } else {
      out << line << '\n';
      continue;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "\t" : "") << fields[i];
    out << '\n';
  }
  out.close();
  if (!out) {
    std::cerr << "make_contract: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
