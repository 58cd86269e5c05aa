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
#include "support/functions.h"

namespace sealwort::test {
namespace {

// Every row of `codePage`: local text to UTF-8 and back, through the AES
// and the message functions.
void CheckCodePage(unsigned codePage) {
  int rows = 0;
  for (const CodePageRow &row : kCodePageRows) {
    if (row.codePage != codePage) continue;
    ++rows;
    SCOPED_TRACE("code page " + std::to_string(codePage) + ": " + row.utf8);
    const std::string utf8Cipher = Call(Sealwort_AES_Encrypt, row.utf8, "").value();
    EXPECT_EQ(Call(Sealwort_AES_EncryptWithUTF8, row.local, ""), utf8Cipher);
    EXPECT_EQ(Call(Sealwort_AES_DecryptWithUTF8, utf8Cipher, ""), row.local);
    const std::string message = Call(Sealwort_EncryptMessage, row.utf8).value();
    EXPECT_EQ(Call(Sealwort_EncryptMessageWithUTF8, row.local), message);
    EXPECT_EQ(Call(Sealwort_DecryptMessageWithUTF8, message), row.local);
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
