using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>The call contract (SEALWORT_CONTRACT): known answers, the verdicts of the message check, refusals.</summary>
    public class ContractTests
    {
        public static IEnumerable<object[]> Rows(string kind)
        {
            return Tables.Rows("SEALWORT_CONTRACT").Where(r => r[0] == kind)
                         .Select(r => new object[] { string.Join(" ", r.Take(3)), r });
        }

        public static IEnumerable<object[]> Answers()
        {
            return Rows("answer").Concat(Rows("default"));
        }

        public static IEnumerable<object[]> Verdicts()
        {
            return Rows("verdict");
        }

        public static IEnumerable<object[]> Failures()
        {
            return Rows("failure");
        }

        [Theory]
        [MemberData(nameof(Answers))]
        public void Answer(string name, string[] row)
        {
            Assert.NotEmpty(name);
            Assert.Equal(Convert.ToHexString(Tables.ContractField(row[2])), Convert.ToHexString(Run(row)));
        }

        [Theory]
        [MemberData(nameof(Verdicts))]
        public void Verdict(string name, string[] row)
        {
            Assert.NotEmpty(name);
            string ciphertext = Encoding.UTF8.GetString(Tables.ContractField(row[3]));
            var cipher = new MessageCipher(row[4]);
            if (row[2] == "ok")
            {
                string plain = Encoding.UTF8.GetString(Tables.ContractField(row[5]));
                Assert.Equal(plain, cipher.Decrypt(ciphertext));
                Assert.Equal(plain, cipher.DecryptUtf8(ciphertext));
                Assert.Equal(plain, Cipher.DecryptMessage(row[4], ciphertext));
            }
            else
            {
                foreach (Action call in new Action[] { () => cipher.Decrypt(ciphertext), () => cipher.DecryptUtf8(ciphertext),
                                                       () => cipher.DecryptBytes(ciphertext),
                                                       () => Cipher.DecryptMessage(row[4], ciphertext) })
                {
                    var e = Assert.Throws<SealwortException>(call);
                    Assert.Equal(SealwortError.Damaged, e.Error);
                    Assert.Equal("wrong password or damaged message", e.Message);
                }
                Assert.NotNull(cipher.DecryptBytes(ciphertext, check: false));
            }
        }

        [Theory]
        [MemberData(nameof(Failures))]
        public void Failure(string name, string[] row)
        {
            Assert.NotEmpty(name);
            var e = Assert.Throws<SealwortException>(() => Run(row));
            Assert.Contains(row[2], e.Message);
        }

        // A row's call through the package's API; byte arguments go in as
        // bytes, text results come back as their bytes.
        private static byte[] Run(string[] row)
        {
            byte[][] a = row.Skip(3).Select(Tables.ContractField).ToArray();
            Func<byte[], string> ascii = b => Encoding.ASCII.GetString(b);
            switch (row[1])
            {
                case "EncryptMessage": return Encoding.ASCII.GetBytes(MessageCipher.Default.Encrypt(a[0]));
                case "DecryptMessage": return MessageCipher.Default.DecryptBytes(ascii(a[0]));
                case "EncryptMessageWithPassword": return Encoding.ASCII.GetBytes(new MessageCipher(a[0]).Encrypt(a[1]));
                case "DecryptMessageWithPassword": return new MessageCipher(a[0]).DecryptBytes(ascii(a[1]));
                case "EncryptMessageWithPasswordAndUTF8":
                    return Encoding.ASCII.GetBytes(new MessageCipher(a[0]).EncryptUtf8(Encoding.UTF8.GetString(a[1])));
                case "AES_Encrypt": return new AesCipher(a[1]).Encrypt(a[0]);
                case "AES_Decrypt": return new AesCipher(a[1]).Decrypt(a[0]);
            }
            throw new InvalidOperationException("no call for " + row[1]);
        }
    }
}
