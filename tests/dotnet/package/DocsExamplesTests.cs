using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>The calls docs/dotnet.md shows, with the answers it gives.</summary>
    public class DocsExamplesTests
    {
        [Fact]
        public void TheExamplesGiveTheirAnswers()
        {
            var cipher = new MessageCipher("password");
            string text = cipher.Encrypt("Hello, world");
            Assert.Equal("+ipoYT4heZQnB5moMg==", text);
            Assert.Equal("Hello, world", cipher.Decrypt(text));
            Assert.Equal(new byte[] { 0x63, 0x61, 0x66, 0xE9 }, cipher.DecryptBytes("0S5i5FE="));
            Assert.Equal("€ 日本語", cipher.DecryptUtf8(cipher.EncryptUtf8("€ 日本語")));
            Assert.Equal("A\uFFFD\uFFFDB", new MessageCipher("pw").DecryptUtf8("YHwqSF0="));

            var cp1252 = new MessageCipher("password", CodePagesEncodingProvider.Instance.GetEncoding(1252)!);
            Assert.Equal("café", cp1252.Decrypt("0S5i5FE="));

            var aes = new AesCipher("key");
            Assert.Equal("B34FD81BF9BBE069CD738F1771725591", System.Convert.ToHexString(aes.EncryptText("Hello, world")));
            byte[] bytes = { 1, 2, 3 };
            Assert.Equal(bytes, aes.Decrypt(aes.Encrypt(bytes)));

            var e = Assert.Throws<SealwortException>(() => new MessageCipher("password", Encoding.ASCII).Encrypt("café"));
            Assert.Equal(SealwortError.Encoding, e.Error);
            Assert.Equal("message holds U+00E9, which us-ascii cannot represent", e.Message);
            Assert.Throws<System.ArgumentNullException>(() => new MessageCipher((string)null!));
        }
    }
}
