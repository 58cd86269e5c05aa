// The table of edge inputs (tests/data/edges.tsv) for the C tests: each
// row's call, its arguments as C takes them, and the one outcome.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/contract_fields.h"

namespace sealwort::test {

// An argument or a result, as written.
struct EdgeField {
  // The type says how to read `bytes`: a number keeps its digits as text, a value in the caller's
  // encoding keeps the whole field with its prefix, and kNone and kEmpty leave it empty.
  enum class Type { kString, kBytes, kCallersEncoding, kNone, kNumber, kEmpty } type;
  std::string bytes;           // a string's UTF-8 form, or the bytes
  // When set, `bytes` lacks the surrogate and is not the whole string.
  bool loneSurrogate = false;  // a string with no UTF-8 form
};

// `ok` decides which outcome to read: `result` when true, `reason` when false.
struct EdgeRow {
  std::string name, call;
  bool ok = false;
  std::string reason;  // a refusal's
  EdgeField result;    // a success's
  std::vector<EdgeField> arguments;
};

namespace edges_detail {

// Expects a scalar value; String keeps surrogates away from it. For example 0x20AC takes the
// three-byte branch and gives E2 82 AC.
inline void AppendUtf8(std::string &out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// TEXT's escapes: \uXXXX a UTF-16 code unit (a pair of them one scalar),
// \UXXXXXXXX a scalar, \0 \t \n \\; the rest is UTF-8 as it stands.
inline EdgeField String(const std::string &text) {
  EdgeField field{EdgeField::Type::kString, {}};
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and stands for itself.
    if (text[i] != '\\' || i + 1 == text.size()) {
      field.bytes += text[i];
      continue;
    }
    const char e = text[++i];
    if (e == '0' || e == 't' || e == 'n' || e == '\\') {
      // \0 puts a real zero byte into the string, so its length must come from size().
      field.bytes += e == '0' ? '\0' : e == 't' ? '\t' : e == 'n' ? '\n' : '\\';
    } else if (e == 'u' || e == 'U') {
      const std::size_t digits = e == 'u' ? 4 : 8;
      std::uint32_t c =
          static_cast<std::uint32_t>(std::stoul(text.substr(i + 1, digits), nullptr, 16));
      // Stops on the last hex digit; the loop's own step moves past it.
      i += digits;
      if (c >= 0xD800 && c < 0xDC00 && text.compare(i + 1, 2, "\\u") == 0) {
        const auto low = static_cast<std::uint32_t>(std::stoul(text.substr(i + 3, 4), nullptr, 16));
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
      }
      // A joined pair is at least 0x10000 by now, so only an unpaired half gets here, or a \U that
      // names one.
      if (c >= 0xD800 && c < 0xE000)
        field.loneSurrogate = true;
      else
        AppendUtf8(field.bytes, c);
    } else {
      throw std::runtime_error("edges.tsv: unknown escape \\" + std::string(1, e));
    }
  }
  return field;
}

// The bare words match the whole field only, so the text "none" is written str:none. An unknown
// form throws, so a mistyped row cannot pass unnoticed.
inline EdgeField Field(const std::string &text) {
  if (text == "none") return {EdgeField::Type::kNone, {}};
  if (text == "empty") return {EdgeField::Type::kEmpty, {}};
  if (text.rfind("str:", 0) == 0) return String(text.substr(4));
  if (text.rfind("hex:", 0) == 0) return {EdgeField::Type::kBytes, ContractValue(text)};
  if (text.rfind("int:", 0) == 0) return {EdgeField::Type::kNumber, text.substr(4)};
  for (const char *prefix : {"utf16:", "utf32:", "cp1252:"})
    if (text.rfind(prefix, 0) == 0) return {EdgeField::Type::kCallersEncoding, text};
  throw std::runtime_error("edges.tsv: unknown field " + text);
}

}  // namespace edges_detail

inline std::vector<EdgeRow> EdgeRows(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<EdgeRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = ContractFields(line);
    // Name, call, outcome and at least one argument field, which may be empty: a call without
    // arguments ends its row in a tab, and ContractFields keeps that empty field.
    if (fields.size() < 4) throw std::runtime_error("edges.tsv: a short row: " + line);
    EdgeRow row;
    row.name = fields[0];
    row.call = fields[1];
    const std::string &outcome = fields[2];
    if (outcome.rfind("ok:", 0) == 0) {
      row.ok = true;
      row.result = edges_detail::Field(outcome.substr(3));
    } else if (outcome.rfind("refused:", 0) == 0) {
      row.reason = outcome.substr(8);
    } else {
      throw std::runtime_error("edges.tsv: unknown outcome " + outcome);
    }
    // An empty field adds no argument and holds no place, so later ones move up; an empty argument
    // is written with the word "empty" or as str: with no text.
    for (std::size_t i = 3; i < fields.size(); ++i)
      if (!fields[i].empty()) row.arguments.push_back(edges_detail::Field(fields[i]));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace sealwort::test
