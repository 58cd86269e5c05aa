// The UTF-8 functions under the process's code pages: whatever ANSI code
// page Wine selects from the locale, and the OEM one after
// SetFileApisToOEM.  The expected bytes come from Python's codecs
// (codepage_table.py), not from the code under test; a code page the table
// lacks fails rather than passing untested.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "codepage_table.h"
#include "sealwort.h"

namespace sealwort::test {
namespace {

std::string Call(int (*f)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                          unsigned char **, int32_t *),
                 const std::string &in) {
  unsigned char *out = nullptr;
  int32_t length = 0;
  if (f(reinterpret_cast<const unsigned char *>(in.data()), static_cast<int32_t>(in.size()),
        nullptr, 0, &out, &length) != 1)
    return "<failed>";
  std::string result(reinterpret_cast<char *>(out), static_cast<std::size_t>(length));
  Sealwort_FreeBuffer(out);
  return result;
}

std::string Message(int (*f)(const char *, char **), const std::string &in) {
  char *out = nullptr;
  if (f(in.c_str(), &out) != 1) return "<failed>";
  std::string result(out);
  Sealwort_FreeBuffer(out);
  return result;
}

// Every row of `codePage`: local text to UTF-8 and back, through the AES
// and the message functions.
void CheckCodePage(unsigned codePage) {
  int rows = 0;
  for (const CodePageRow &row : kCodePageRows) {
    if (row.codePage != codePage) continue;
    ++rows;
    SCOPED_TRACE("code page " + std::to_string(codePage) + ": " + row.utf8);
    const std::string utf8Cipher = Call(Sealwort_AES_Encrypt, row.utf8);
    EXPECT_EQ(Call(Sealwort_AES_EncryptWithUTF8, row.local), utf8Cipher);
    EXPECT_EQ(Call(Sealwort_AES_DecryptWithUTF8, utf8Cipher), row.local);
    const std::string message = Message(Sealwort_EncryptMessage, row.utf8);
    EXPECT_EQ(Message(Sealwort_EncryptMessageWithUTF8, row.local), message);
    EXPECT_EQ(Message(Sealwort_DecryptMessageWithUTF8, message), row.local);
  }
  EXPECT_GT(rows, 0) << "code page " << codePage << " has no rows in codepage_table.py";
}

// Restores ANSI file functions however the test ends.
struct AnsiAfterwards {
  ~AnsiAfterwards() { SetFileApisToANSI(); }
};

TEST(CodePages, TheAnsiCodePage) {
  std::printf("[ code pages ] ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
  SetFileApisToANSI();
  CheckCodePage(GetACP());
}

TEST(CodePages, TheOemCodePageAfterSetFileApisToOem) {
  AnsiAfterwards restore;
  SetFileApisToOEM();
  CheckCodePage(GetOEMCP());
}

}  // namespace
}  // namespace sealwort::test
