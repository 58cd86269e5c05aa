using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>The library's UTF-8 table (SEALWORT_UTF8_DECODING) through every UTF-8 result of the package.</summary>
    public class Utf8Tests
    {
        public static IEnumerable<object[]> Rows()
        {
            return Tables.Rows("SEALWORT_UTF8_DECODING").Select(r => r[0].Split(' ')).Select(f => new object[] { f[0], f[1] });
        }

        [Theory]
        [MemberData(nameof(Rows))]
        public void Decoded(string bytes, string text)
        {
            string want = Encoding.UTF8.GetString(Tables.Hex(text));
            var aes = new AesCipher(Array.Empty<byte>());
            Assert.Equal(want, aes.DecryptText(aes.Encrypt(Tables.Hex(bytes))));
            var cipher = new MessageCipher("pw");
            string ciphertext = cipher.Encrypt(Tables.Hex(bytes));
            Assert.Equal(want, cipher.DecryptUtf8(ciphertext));
            Assert.Equal(want, cipher.Decrypt(ciphertext));
            Assert.Equal(want, Cipher.DecryptMessage("pw", ciphertext, new UTF8Encoding(false, true)));
        }
    }
}
