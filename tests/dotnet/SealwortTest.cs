// The C# wrapper against the library just built, under Mono, built as the
// README says: its own assembly Sealwort.Net.dll.  The call contract's known
// answers, verdicts and refusals (SEALWORT_CONTRACT), text the marshaller
// could not have decoded, the UTF-8 forms read by the library's rule
// (SEALWORT_UTF8_DECODING), encodings that cannot shorten or replace an
// argument, and the rule that only SealwortException and
// ArgumentNullException leave the wrapper.  With the argument "missing" it
// expects the library not to be found.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Sealwort;

static class SealwortTest
{
    static int passed, failed;

    static string Show(object value)
    {
        return value is byte[] ? BitConverter.ToString((byte[])value) : Convert.ToString(value);
    }

    static void Expect(string name, Func<object> call, object expected)
    {
        try
        {
            object got = call();
            if (Show(got) == Show(expected)) { ++passed; return; }
            Console.Error.WriteLine(name + ": got " + Show(got) + ", want " + Show(expected));
        }
        catch (Exception e)
        {
            Console.Error.WriteLine(name + ": " + e.GetType().Name + ": " + e.Message);
        }
        ++failed;
    }

    static void Throws<T>(string name, Action call, string reason) where T : Exception
    {
        try
        {
            call();
            Console.Error.WriteLine(name + ": no exception");
        }
        catch (T e)
        {
            if (e.Message.Contains(reason)) { ++passed; return; }
            Console.Error.WriteLine(name + ": message \"" + e.Message + "\" lacks \"" + reason + "\"");
        }
        catch (Exception e)
        {
            Console.Error.WriteLine(name + ": " + e.GetType().Name + " instead of " + typeof(T).Name);
        }
        ++failed;
    }

    static byte[] Hex(string hex)
    {
        var bytes = new byte[hex.Length / 2];
        for (int i = 0; i < bytes.Length; ++i) bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
        return bytes;
    }

    // A contract field's bytes.
    static byte[] Field(string field)
    {
        return field.StartsWith("hex:") ? Hex(field.Substring(4)) : Encoding.UTF8.GetBytes(field);
    }

    static readonly Encoding Latin1 = Encoding.GetEncoding(28591);

    // The wrapper's methods for the contract's functions: byte arguments as
    // Latin-1 strings (every byte a character), text results as bytes.
    static object Run(string function, byte[][] a)
    {
        Func<byte[], string> s = b => Latin1.GetString(b);
        switch (function)
        {
            case "EncryptMessage": return Field(Cipher.EncryptMessage(s(a[0]), Latin1));
            case "DecryptMessage": return Latin1.GetBytes(Cipher.DecryptMessage(s(a[0]), Latin1));
            case "EncryptMessageWithPassword": return Field(Cipher.EncryptMessage(s(a[0]), s(a[1]), Latin1));
            case "DecryptMessageWithPassword":
                return Latin1.GetBytes(Cipher.DecryptMessage(s(a[0]), s(a[1]), Latin1));
            case "EncryptMessageWithPasswordAndUTF8":
                return Field(Cipher.EncryptMessageUtf8(s(a[0]), Encoding.UTF8.GetString(a[1])));
            case "AES_Encrypt": return Cipher.AesEncrypt(a[0], a[1]);
            case "AES_Decrypt": return Cipher.AesDecrypt(a[0], a[1]);
        }
        throw new InvalidOperationException("no method for " + function);
    }

    static void Contract(string path)
    {
        foreach (string line in File.ReadAllLines(path))
        {
            if (line.Length == 0 || line.StartsWith("#")) continue;
            string[] f = line.Split('\t');
            var arguments = new List<byte[]>();
            for (int i = 3; i < f.Length; ++i) arguments.Add(Field(f[i]));
            byte[][] a = arguments.ToArray();
            string name = f[0] + " " + f[1] + " " + f[2];
            if (f[0] == "answer" || f[0] == "default")
            {
                Expect(name, () => Run(f[1], a), Field(f[2]));
            }
            else if (f[0] == "verdict")
            {
                string ciphertext = Encoding.ASCII.GetString(a[0]), password = Encoding.ASCII.GetString(a[1]);
                if (f[2] == "ok")
                {
                    Expect(name, () => Cipher.DecryptMessage(password, ciphertext), Encoding.UTF8.GetString(a[2]));
                    Expect(name + " (UTF-8)", () => Cipher.DecryptMessageUtf8(password, ciphertext),
                           Encoding.UTF8.GetString(a[2]));
                }
                else
                {
                    Throws<SealwortException>(name, () => Cipher.DecryptMessage(password, ciphertext),
                                              "wrong password or damaged message");
                    Throws<SealwortException>(name + " (UTF-8)", () => Cipher.DecryptMessageUtf8(password, ciphertext),
                                              "wrong password or damaged message");
                    Expect(name + ", check: false", () => Cipher.DecryptMessage(password, ciphertext, false) != null,
                           true);
                }
            }
            else if (f[0] == "failure")
            {
                Throws<SealwortException>(name, () => Run(f[1], a), f[2]);
            }
        }
    }

    // Whatever the ciphertext, a checked decryption gives text or
    // SealwortException, and an unchecked one gives text.
    static void OnlyOurs(string name, Action call, bool check)
    {
        try
        {
            call();
            ++passed;
        }
        catch (SealwortException) when (check) { ++passed; }
        catch (Exception e)
        {
            Console.Error.WriteLine(name + ": " + e.GetType().Name + ": " + e.Message);
            ++failed;
        }
    }

    static void Refused(string name, Action call, SealwortError error, string reason)
    {
        try
        {
            call();
            Console.Error.WriteLine(name + ": no exception");
        }
        catch (SealwortException e)
        {
            if (e.Error == error && e.Message.Contains(reason)) { ++passed; return; }
            Console.Error.WriteLine(name + ": " + e.Error + " \"" + e.Message + "\", want " + error + " \"" + reason + "\"");
        }
        catch (Exception e)
        {
            Console.Error.WriteLine(name + ": " + e.GetType().Name + " instead of SealwortException");
        }
        ++failed;
    }

    // A caller's encoding: its NUL bytes, the characters it lacks, and a
    // strict decoder, none of which may reach the library or the caller.
    static void Encodings()
    {
        foreach (Encoding wide in new[] { Encoding.Unicode, Encoding.UTF32, Encoding.BigEndianUnicode })
        {
            Refused("a " + wide.WebName + " message holds NUL bytes",
                    () => Cipher.EncryptMessage("password", "Hello, world", wide), SealwortError.Nul, "NUL");
            Refused("a " + wide.WebName + " password holds NUL bytes",
                    () => new MessageCipher("password", wide), SealwortError.Nul, "password holds a NUL");
        }
        Refused("a character ASCII lacks", () => Cipher.EncryptMessage("password", "caf\u00e9", Encoding.ASCII),
                SealwortError.Encoding, "U+00E9");
        Refused("a password character ASCII lacks", () => Cipher.DecryptMessage("\u00e9", "0S5i5FE=", Encoding.ASCII),
                SealwortError.Encoding, "U+00E9");
        Refused("a scalar Latin-1 lacks", () => Cipher.EncryptMessage("\U0001f600", Latin1), SealwortError.Encoding,
                "U+1F600");
        Encoding strict = Encoding.GetEncoding("us-ascii", EncoderFallback.ExceptionFallback,
                                               DecoderFallback.ExceptionFallback);
        Expect("a strict decoder gives U+FFFD", () => Cipher.DecryptMessage("password", "0S5i5FE=", strict), "caf\ufffd");
        Expect("a strict UTF-8 decoder follows the library's rule",
               () => Cipher.DecryptMessage("pw", "YHwqSF0=", new UTF8Encoding(false, true)), "A\ufffd\ufffdB");
        Expect("one U+FFFD per maximal subpart", () => Cipher.DecryptMessageUtf8("pw", "YHwqSF0="), "A\ufffd\ufffdB");
        Expect("a password by its bytes", () => new MessageCipher(
            Encoding.ASCII.GetBytes("password")).Decrypt("+ipoYT4heZQnB5moMg=="), "Hello, world");
        Expect("the exact bytes of a message", () => new MessageCipher("password").DecryptBytes("0S5i5FE="),
               Hex("636166e9"));
        Expect("a message by its bytes", () => new MessageCipher("password").Encrypt(Hex("636166e9")), "0S5i5FE=");
    }

    // Each row of the library's UTF-8 table, decrypted by the UTF-8 forms.
    static void Utf8Decoding(string path)
    {
        var key = new byte[0];
        foreach (string line in File.ReadAllLines(path))
        {
            if (line.Length == 0 || line.StartsWith("#")) continue;
            string[] f = line.Split(' ');
            string want = Encoding.UTF8.GetString(Hex(f[1]));
            Expect("AES UTF-8 " + f[0], () => Cipher.AesDecryptUtf8(Cipher.AesEncrypt(Hex(f[0]), key), key), want);
            Expect("message UTF-8 " + f[0],
                   () => Cipher.DecryptMessageUtf8("pw", new MessageCipher("pw").Encrypt(Hex(f[0]))), want);
        }
    }

    // The edge table, as the xunit project runs it on .NET.
    static void Edges(string path)
    {
        Encoding cp1252 = null;
        string noCp1252 = "";
        try
        {
            cp1252 = Encoding.GetEncoding(1252);
        }
        catch (NotSupportedException)
        {
            noCp1252 = "Mono has no Windows-1252 without libmono-i18n-west4.0-cil";
        }
        foreach (string line in File.ReadAllLines(path))
        {
            if (line.Length == 0 || line.StartsWith("#")) continue;
            string[] row = line.Split('\t');
            string skip = EdgeRows.SkipReason(row);
            if (skip == "" && noCp1252 != "" && line.Contains("\tcp1252:")) skip = noCp1252;
            if (skip != "")
            {
                Console.WriteLine("skipped by Mono: " + row[0] + " (" + skip + ")");
                continue;
            }
            Expect("edge " + row[0], () => EdgeRows.Outcome(row, cp1252), EdgeRows.Expected(row));
        }
    }

    static int Missing()
    {
        try
        {
            Cipher.EncryptMessage("password", "Hello, world");
            Console.Error.WriteLine("the library was found");
        }
        catch (DllNotFoundException e)
        {
            if (e.Message.Contains("libsealwort.so")) { Console.WriteLine("1 passed, 0 failed"); return 0; }
            Console.Error.WriteLine("the message does not name libsealwort.so: " + e.Message);
        }
        return 1;
    }

    static int Main(string[] args)
    {
        if (args.Length > 0 && args[0] == "missing") return Missing();
        Contract(Environment.GetEnvironmentVariable("SEALWORT_CONTRACT"));

        // Bytes no UTF-8 decoder takes: once an unhandled ExecutionEngineException.
        string cafe = Cipher.EncryptMessage("password", "caf\u00e9", Latin1);
        Expect("a Windows-1252 message as Latin-1", () => Cipher.DecryptMessage("password", cafe, Latin1), "caf\u00e9");
        Expect("the same as UTF-8 text", () => Cipher.DecryptMessage("password", cafe), "caf\ufffd");
        Expect("and through the UTF-8 form", () => Cipher.DecryptMessageUtf8("password", cafe), "caf\ufffd");
        var rng = new Random(11);
        for (int i = 0; i < 300; ++i)
        {
            string message = cafe, password = "wrong-" + rng.Next();
            OnlyOurs("wrong password " + password, () => Cipher.DecryptMessage(password, message), true);
            OnlyOurs("wrong password, unchecked " + password, () => Cipher.DecryptMessage(password, message, false),
                     false);
            OnlyOurs("wrong password, UTF-8 " + password, () => Cipher.DecryptMessageUtf8(password, message, false),
                     false);
        }
        Throws<SealwortException>("over the message limit", () => Cipher.EncryptMessageUtf8(new string('\u20ac', 536870912)),
                                  "message is 1610612736 bytes; the longest is 1610612732");

        foreach (string text in new[] { "\u20ac", "Gr\u00fc\u00dfe, caf\u00e9", "\u65e5\u672c\u8a9e", "\U0001f600" })
        {
            Expect("message UTF-8 round trip " + text,
                   () => Cipher.DecryptMessageUtf8("pw", Cipher.EncryptMessageUtf8("pw", text)), text);
            Expect("default UTF-8 round trip " + text,
                   () => Cipher.DecryptMessageUtf8(Cipher.EncryptMessageUtf8(text)), text);
            Expect("UTF-8 form is the plain form over UTF-8 bytes " + text,
                   () => Cipher.AesEncryptUtf8(text, Encoding.ASCII.GetBytes("k")),
                   Cipher.AesEncrypt(Encoding.UTF8.GetBytes(text), Encoding.ASCII.GetBytes("k")));
            Expect("AES UTF-8 round trip " + text,
                   () => Cipher.AesDecryptUtf8(Cipher.AesEncryptUtf8(text, new byte[3]), new byte[3]), text);
        }
        Expect("ill-formed UTF-8 becomes U+FFFD",
               () => Cipher.AesDecryptUtf8(Cipher.AesEncrypt(Hex("61e27a"), new byte[0]), new byte[0]), "a\ufffdz");

        Throws<SealwortException>("wrong key", () => Cipher.AesDecrypt(
            Cipher.AesEncrypt(Encoding.ASCII.GetBytes("data"), Encoding.ASCII.GetBytes("right")),
            Encoding.ASCII.GetBytes("wrong key!")), "wrong key or damaged ciphertext");
        Throws<SealwortException>("NUL", () => Cipher.EncryptMessage("a\0b"), "NUL");
        Throws<ArgumentNullException>("null data", () => Cipher.AesEncrypt(null, new byte[0]), "data");
        Throws<SealwortException>("lone surrogate", () => Cipher.EncryptMessageUtf8("\udc80"), "lone surrogate");

        Encodings();
        Utf8Decoding(Environment.GetEnvironmentVariable("SEALWORT_UTF8_DECODING"));
        Edges(Environment.GetEnvironmentVariable("SEALWORT_EDGES"));

        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
