// The edge table's rows (tests/data/edges.tsv) through the wrapper's API as
// a caller writes it, shared by both harnesses: the xunit project, which
// takes the wrapper from the NuGet package, and the Mono test, which
// compiles its source.  Written for both compilers (Mono's mcs, C# 6).
using System;
using System.Text;
using Sealwort;

internal static class EdgeRows
{
    // A null the nullable analysis does not see, for the rows that pass none.
    private static readonly object[] Nothing = new object[1];

    /// <summary>Why C# cannot express a row, or "" where it can.</summary>
    internal static string SkipReason(string[] row)
    {
        for (int i = 3; i < row.Length; ++i)
            if (row[i].StartsWith("int:"))
                return "C# is statically typed: a number cannot be passed where a string goes";
        return "";
    }

    /// <summary>The row's outcome as the wrapper gives it, in the table's words: "ok:str:" and the UTF-16
    /// units in hex, "ok:hex:" and the bytes, or "refused:" and the reason.</summary>
    internal static string Outcome(string[] row, Encoding cp1252)
    {
        string expected = row[2];
        try
        {
            object result = Call(row[1], Parse(Field(row, 3), cp1252), Parse(Field(row, 4), cp1252),
                                 expected.StartsWith("ok:hex:"));
            return result is byte[] ? "ok:hex:" + Hex((byte[])result) : "ok:str:" + Units((string)result);
        }
        catch (ArgumentNullException)
        {
            return "refused:type";
        }
        catch (SealwortException e)
        {
            switch (e.Error)
            {
                case SealwortError.Nul: return "refused:nul";
                case SealwortError.NotText: return "refused:not-text";
                case SealwortError.Encoding: return "refused:encoding";
                case SealwortError.Empty: return "refused:empty";
                case SealwortError.Damaged: return "refused:damaged";
                case SealwortError.Limit:
                case SealwortError.KeyLength: return "refused:limit";
            }
            return "SealwortException " + e.Error + ": " + e.Message;
        }
    }

    /// <summary>The table's own outcome in the same words.</summary>
    internal static string Expected(string[] row)
    {
        string outcome = row[2];
        if (!outcome.StartsWith("ok:")) return outcome;
        Arg want = Parse(outcome.Substring(3), (Encoding)Nothing[0]);
        return want.Bytes != null ? "ok:hex:" + Hex(want.Bytes) : "ok:str:" + Units(want.Text);
    }

    internal static byte[] FromHex(string hex)
    {
        var bytes = new byte[hex.Length / 2];
        for (int i = 0; i < bytes.Length; ++i) bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
        return bytes;
    }

    /// <summary>A field's text: \uXXXX one UTF-16 unit, \UXXXXXXXX one scalar, \0, \t, \n, \\.</summary>
    internal static string Unescape(string text)
    {
        var result = new StringBuilder();
        for (int i = 0; i < text.Length; ++i)
        {
            if (text[i] != '\\' || i + 1 == text.Length)
            {
                result.Append(text[i]);
                continue;
            }
            char c = text[++i];
            switch (c)
            {
                case 'u':
                    result.Append((char)Convert.ToInt32(text.Substring(i + 1, 4), 16));
                    i += 4;
                    break;
                case 'U':
                    result.Append(char.ConvertFromUtf32(Convert.ToInt32(text.Substring(i + 1, 8), 16)));
                    i += 8;
                    break;
                case '0': result.Append('\0'); break;
                case 't': result.Append('\t'); break;
                case 'n': result.Append('\n'); break;
                case '\\': result.Append('\\'); break;
                default: throw new FormatException("unknown escape \\" + c + " in " + text);
            }
        }
        return result.ToString();
    }

    private static string Hex(byte[] bytes)
    {
        return BitConverter.ToString(bytes).Replace("-", "");
    }

    private static string Units(string text)
    {
        var units = new StringBuilder();
        foreach (char c in text) units.Append(((int)c).ToString("X4"));
        return units.ToString();
    }

    private static string Field(string[] row, int i)
    {
        return i < row.Length ? row[i] : "";
    }

    private static object Call(string call, Arg a, Arg b, bool bytesResult)
    {
        switch (call)
        {
            case "encrypt": return Encrypt(Message(a, a.Encoding ?? b.Encoding), b);
            case "decrypt":
                return bytesResult ? (object)Message(a, a.Encoding).DecryptBytes(b.Text)
                                   : Message(a, a.Encoding).Decrypt(b.Text);
            case "encrypt_utf8": return Message(a, (Encoding)Nothing[0]).EncryptUtf8(b.Text);
            case "decrypt_utf8": return Message(a, (Encoding)Nothing[0]).DecryptUtf8(b.Text);
            case "encrypt_default": return Encrypt(MessageCipher.Default, a);
            case "decrypt_default": return MessageCipher.Default.Decrypt(a.Text);
            case "aes_encrypt": return Aes(a).Encrypt(b.Bytes ?? Encoding.UTF8.GetBytes(b.Text));
            case "aes_decrypt": return Aes(a).Decrypt(b.Bytes);
            case "aes_encrypt_text": return Aes(a).EncryptText(b.Text);
            case "aes_decrypt_text": return Aes(a).DecryptText(b.Bytes);
        }
        throw new InvalidOperationException("no call " + call);
    }

    private static string Encrypt(MessageCipher cipher, Arg message)
    {
        return message.Bytes != null ? cipher.Encrypt(message.Bytes) : cipher.Encrypt(message.Text);
    }

    private static MessageCipher Message(Arg password, Encoding encoding)
    {
        if (password.Bytes != null) return new MessageCipher(password.Bytes);
        return encoding == null ? new MessageCipher(password.Text) : new MessageCipher(password.Text, encoding);
    }

    private static AesCipher Aes(Arg key)
    {
        return key.Bytes != null ? new AesCipher(key.Bytes) : new AesCipher(key.Text);
    }

    /// <summary>An argument: a string (null for "none"), bytes, or a string with the caller's encoding.</summary>
    private sealed class Arg
    {
        public string Text = (string)Nothing[0];
        public byte[] Bytes = (byte[])Nothing[0];
        public Encoding Encoding = (Encoding)Nothing[0];
    }

    private static Arg Parse(string field, Encoding cp1252)
    {
        int colon = field.IndexOf(':');
        string kind = colon < 0 ? field : field.Substring(0, colon);
        string value = colon < 0 ? "" : field.Substring(colon + 1);
        switch (kind)
        {
            case "none": return new Arg();
            case "empty":
            case "": return new Arg { Text = "" };
            case "str": return new Arg { Text = Unescape(value) };
            case "hex": return new Arg { Bytes = FromHex(value) };
            case "utf16": return new Arg { Text = Unescape(value), Encoding = Encoding.Unicode };
            case "utf32": return new Arg { Text = Unescape(value), Encoding = Encoding.UTF32 };
            case "cp1252": return new Arg { Text = Unescape(value), Encoding = cp1252 };
        }
        throw new FormatException("unknown field " + field);
    }
}
