// Base64 (RFC 4648) of AES ciphertexts for the --base64 option.  Reading
// ignores whitespace and refuses anything else that is not Base64.
#pragma once

#include <string>

namespace sealwort::cli {

std::string ToBase64(const std::string &bytes);
// Throws Failure on text that is not Base64.
std::string FromBase64(const std::string &text);

}  // namespace sealwort::cli
