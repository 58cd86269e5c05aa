using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>The edge table (SEALWORT_EDGES) through the package's API, as a caller writes it.</summary>
    public class EdgeTests
    {
        // The rows C# cannot express, by name, with the reason.
        private static string? Skip(string[] row)
        {
            if (row.Skip(3).Any(f => f.StartsWith("int:")))
                return "C# is statically typed: a number cannot be passed where a string goes";
            return null;
        }

        public static IEnumerable<object[]> Rows()
        {
            return Tables.Rows("SEALWORT_EDGES").Where(r => Skip(r) == null).Select(r => new object[] { r[0], r });
        }

        [Theory]
        [MemberData(nameof(Rows))]
        public void Row(string name, string[] row)
        {
            Assert.Equal(name, row[0]);
            string outcome = row[2];
            object? result = null;
            Exception? failure = null;
            try
            {
                result = Call(row[1], Arg.Parse(Field(row, 3)), Arg.Parse(Field(row, 4)), outcome);
            }
            catch (Exception e)
            {
                failure = e;
            }
            if (outcome.StartsWith("ok:"))
            {
                Assert.Null(failure);
                Arg want = Arg.Parse(outcome.Substring(3));
                if (want.Bytes != null) Assert.Equal(Convert.ToHexString(want.Bytes), Convert.ToHexString((byte[])result!));
                else Assert.Equal(Show(want.Text!), Show((string)result!));
            }
            else
            {
                Assert.True(failure != null, name + ": no refusal, got " + result);
                Assert.Equal(outcome.Substring("refused:".Length), Reason(failure!));
            }
        }

        /// <summary>Every row is run or skipped by name; the skips are written where the runner prints them.</summary>
        [Fact]
        public void SkippedRowsAreNamed()
        {
            var skipped = Tables.Rows("SEALWORT_EDGES").Where(r => Skip(r) != null)
                                .Select(r => "skipped by .NET: " + r[0] + " (" + Skip(r) + ")").ToList();
            string? log = Environment.GetEnvironmentVariable("SEALWORT_SKIP_LOG");
            if (!string.IsNullOrEmpty(log)) File.WriteAllLines(log, skipped);
            Assert.All(skipped, s => Assert.Contains("number", s));
        }

        private static string Field(string[] row, int i)
        {
            return i < row.Length ? row[i] : "";
        }

        private static string Show(string text)
        {
            return string.Join(" ", text.Select(c => ((int)c).ToString("X4")));
        }

        private static string Reason(Exception e)
        {
            if (e is ArgumentNullException) return "type";
            if (e is not SealwortException s) return e.GetType().Name + ": " + e.Message;
            switch (s.Error)
            {
                case SealwortError.Nul: return "nul";
                case SealwortError.NotText: return "not-text";
                case SealwortError.Encoding: return "encoding";
                case SealwortError.Empty: return "empty";
                case SealwortError.Damaged: return "damaged";
                case SealwortError.Limit:
                case SealwortError.KeyLength: return "limit";
                default: return s.Error + ": " + s.Message;
            }
        }

        private static object Call(string call, Arg a, Arg b, string outcome)
        {
            bool bytesResult = outcome.StartsWith("ok:hex:");
            switch (call)
            {
                case "encrypt": return Encrypt(Message(a, a.Encoding ?? b.Encoding), b);
                case "decrypt":
                    return bytesResult ? Message(a, a.Encoding).DecryptBytes(b.Text!) : Message(a, a.Encoding).Decrypt(b.Text!);
                case "encrypt_utf8": return Message(a, null).EncryptUtf8(b.Text!);
                case "decrypt_utf8": return Message(a, null).DecryptUtf8(b.Text!);
                case "encrypt_default": return Encrypt(MessageCipher.Default, a);
                case "decrypt_default": return MessageCipher.Default.Decrypt(a.Text!);
                case "aes_encrypt": return Aes(a).Encrypt(b.Bytes ?? Encoding.UTF8.GetBytes(b.Text!));
                case "aes_decrypt": return Aes(a).Decrypt(b.Bytes!);
                case "aes_encrypt_text": return Aes(a).EncryptText(b.Text!);
                case "aes_decrypt_text": return Aes(a).DecryptText(b.Bytes!);
            }
            throw new InvalidOperationException("no call " + call);
        }

        private static string Encrypt(MessageCipher cipher, Arg message)
        {
            return message.Bytes != null ? cipher.Encrypt(message.Bytes) : cipher.Encrypt(message.Text!);
        }

        private static MessageCipher Message(Arg password, Encoding? encoding)
        {
            if (password.Bytes != null) return new MessageCipher(password.Bytes);
            return encoding == null ? new MessageCipher(password.Text!) : new MessageCipher(password.Text!, encoding);
        }

        private static AesCipher Aes(Arg key)
        {
            return key.Bytes != null ? new AesCipher(key.Bytes) : new AesCipher(key.Text!);
        }

        /// <summary>An argument: a string (null for "none"), bytes, or a string with the caller's encoding.</summary>
        private sealed class Arg
        {
            public string? Text;
            public byte[]? Bytes;
            public Encoding? Encoding;

            public static Arg Parse(string field)
            {
                int colon = field.IndexOf(':');
                string kind = colon < 0 ? field : field.Substring(0, colon);
                string value = colon < 0 ? "" : field.Substring(colon + 1);
                switch (kind)
                {
                    case "none": return new Arg();
                    case "empty": return new Arg { Text = "" };
                    case "str": return new Arg { Text = Tables.Unescape(value) };
                    case "hex": return new Arg { Bytes = Tables.Hex(value) };
                    case "utf16": return new Arg { Text = Tables.Unescape(value), Encoding = Encoding.Unicode };
                    case "utf32": return new Arg { Text = Tables.Unescape(value), Encoding = Encoding.UTF32 };
                    case "cp1252":
                        return new Arg { Text = Tables.Unescape(value),
                                         Encoding = CodePagesEncodingProvider.Instance.GetEncoding(1252) };
                    case "": return new Arg { Text = "" };
                }
                throw new FormatException("unknown field " + field);
            }
        }
    }
}
