using System;
using System.Runtime.InteropServices;
using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>
    /// 100,000 random cases, the package's API against the library's own
    /// functions called directly: every text in and out is the same bytes,
    /// ill-formed UTF-8 and a leading BOM among them.
    /// </summary>
    public class DifferentialTests
    {
        private const int Cases = 100000;

        [DllImport("sealwort")] private static extern int Sealwort_EncryptMessageWithPassword(byte[] p, byte[] m, out IntPtr r);
        [DllImport("sealwort")] private static extern int Sealwort_EncryptMessageWithPasswordAndUTF8(byte[] p, byte[] m, out IntPtr r);
        [DllImport("sealwort")] private static extern int Sealwort_DecryptMessageWithPasswordAndUTF8(byte[] p, byte[] c, out IntPtr r);
        [DllImport("sealwort")] private static extern int Sealwort_AES_Encrypt(byte[] d, int n, byte[] k, int kn, out IntPtr r, out int rn);
        [DllImport("sealwort")] private static extern int Sealwort_AES_DecryptWithUTF8(byte[] d, int n, byte[] k, int kn, out IntPtr r, out int rn);
        [DllImport("sealwort")] private static extern void Sealwort_FreeBuffer(IntPtr p);

        private static byte[] Terminated(byte[] b)
        {
            var t = new byte[b.Length + 1];
            b.CopyTo(t, 0);
            return t;
        }

        private static string Text(int status, IntPtr result)
        {
            Assert.Equal(1, status);
            try { return Marshal.PtrToStringUTF8(result)!; } finally { Sealwort_FreeBuffer(result); }
        }

        private static byte[] TextBytes(int status, IntPtr result)
        {
            Assert.Equal(1, status);
            try
            {
                int n = 0;
                while (Marshal.ReadByte(result, n) != 0) ++n;
                var b = new byte[n];
                Marshal.Copy(result, b, 0, n);
                return b;
            }
            finally { Sealwort_FreeBuffer(result); }
        }

        private static byte[] Bytes(int status, IntPtr result, int length)
        {
            Assert.Equal(1, status);
            try
            {
                var b = new byte[length];
                Marshal.Copy(result, b, 0, length);
                return b;
            }
            finally { Sealwort_FreeBuffer(result); }
        }

        // Bytes without a zero: ASCII, continuation and lead bytes alike,
        // and now and then a UTF-8 BOM in front.
        private static byte[] RandomBytes(Random random, int most)
        {
            byte[] b = new byte[random.Next(1, most + 1)];
            for (int i = 0; i < b.Length; ++i)
                b[i] = (byte)(random.Next(2) == 0 ? random.Next(0x20, 0x7F) : random.Next(0x80, 0x100));
            if (random.Next(8) == 0 && b.Length >= 3)
            {
                b[0] = 0xEF;
                b[1] = 0xBB;
                b[2] = 0xBF;
            }
            return b;
        }

        private static string RandomText(Random random)
        {
            var text = new StringBuilder(random.Next(8) == 0 ? "\uFEFF" : "");
            int length = random.Next(1, 12);
            for (int i = 0; i < length; ++i)
            {
                int scalar;
                do scalar = random.Next(4) switch { 0 => random.Next(1, 0x80), 1 => random.Next(0x80, 0x800),
                                                    2 => random.Next(0x800, 0x10000), _ => random.Next(0x10000, 0x110000) };
                while (scalar >= 0xD800 && scalar < 0xE000);
                text.Append(char.ConvertFromUtf32(scalar));
            }
            return text.ToString();
        }

        [Fact]
        public void AgreesWithTheLibrary()
        {
            var random = new Random(20270102);
            int mismatches = 0;
            string first = "";
            for (int i = 0; i < Cases; ++i)
            {
                byte[] password = RandomBytes(random, 12);
                var cipher = new MessageCipher(password);
                string what;
                bool same;
                switch (i % 4)
                {
                    case 0:
                    {
                        byte[] message = RandomBytes(random, 24);
                        what = "encrypt " + Convert.ToHexString(message);
                        same = cipher.Encrypt(message) == Text(Sealwort_EncryptMessageWithPassword(
                            Terminated(password), Terminated(message), out IntPtr r), r);
                        break;
                    }
                    case 1:
                    {
                        byte[] message = RandomBytes(random, 24);
                        what = "decrypt_utf8 " + Convert.ToHexString(message);
                        string ciphertext = cipher.Encrypt(message);
                        byte[] ours = Encoding.UTF8.GetBytes(cipher.DecryptUtf8(ciphertext));
                        byte[] theirs = TextBytes(Sealwort_DecryptMessageWithPasswordAndUTF8(
                            Terminated(password), Terminated(Encoding.ASCII.GetBytes(ciphertext)), out IntPtr r), r);
                        same = ours.AsSpan().SequenceEqual(theirs);
                        break;
                    }
                    case 2:
                    {
                        byte[] data = RandomBytes(random, 40);
                        what = "aes_decrypt_text " + Convert.ToHexString(data);
                        var aes = new AesCipher(password);
                        byte[] ciphertext = Bytes(Sealwort_AES_Encrypt(data, data.Length, password, password.Length,
                                                                       out IntPtr e, out int en), e, en);
                        byte[] ours = Encoding.UTF8.GetBytes(aes.DecryptText(ciphertext));
                        byte[] theirs = Bytes(Sealwort_AES_DecryptWithUTF8(ciphertext, ciphertext.Length, password,
                                                                           password.Length, out IntPtr r, out int rn), r, rn);
                        same = ours.AsSpan().SequenceEqual(theirs);
                        break;
                    }
                    default:
                    {
                        string message = RandomText(random);
                        what = "encrypt_utf8 " + message;
                        same = cipher.EncryptUtf8(message) == Text(Sealwort_EncryptMessageWithPasswordAndUTF8(
                            Terminated(password), Terminated(Encoding.UTF8.GetBytes(message)), out IntPtr r), r);
                        break;
                    }
                }
                if (!same && mismatches++ == 0) first = what + " under " + Convert.ToHexString(password);
            }
            Assert.True(mismatches == 0, mismatches + " of " + Cases + " cases differ; the first: " + first);
        }
    }
}
