// The C# wrapper against the library just built, under Mono: known answers,
// AES against the Python and C tests' values, the UTF-8 forms, and refusals.
using System;
using System.Collections.Generic;
using System.Text;
using Sealwort;

static class SealwortTest
{
    static int passed, failed;

    static void Expect(string name, Func<object> call, object expected)
    {
        try
        {
            object got = call();
            string a = got is byte[] ? BitConverter.ToString((byte[])got) : Convert.ToString(got);
            string b = expected is byte[] ? BitConverter.ToString((byte[])expected) : Convert.ToString(expected);
            if (a == b) { ++passed; return; }
            Console.Error.WriteLine(name + ": got " + a + ", want " + b);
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

    static int Main()
    {
        Expect("EncryptMessage", () => Cipher.EncryptMessage("Hello, world"), "x4io/L4WM+XW4yJMnw==");
        Expect("DecryptMessage", () => Cipher.DecryptMessage("x4io/L4WM+XW4yJMnw=="), "Hello, world");
        Expect("EncryptMessage(password)", () => Cipher.EncryptMessage("password", "Hello, world"),
               "+ipoYT4heZQnB5moMg==");
        Expect("DecryptMessage(password)", () => Cipher.DecryptMessage("password", "+ipoYT4heZQnB5moMg=="),
               "Hello, world");
        Expect("EncryptMessageUtf8", () => Cipher.EncryptMessageUtf8("Hello, world"), "x4io/L4WM+XW4yJMnw==");
        Expect("AesEncrypt empty", () => Cipher.AesEncrypt(new byte[0], new byte[0]),
               Hex("783ba765b8ae27909364945c57dcf917"));
        Expect("AesDecrypt", () => Cipher.AesDecrypt(Hex("783ba765b8ae27909364945c57dcf917"), new byte[0]).Length, 0);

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
        Throws<SealwortException>("damaged", () => Cipher.AesDecrypt(new byte[15], new byte[0]),
                                  "wrong key or damaged ciphertext");
        Throws<SealwortException>("key too long", () => Cipher.AesEncrypt(new byte[1], new byte[33]),
                                  "the longest AES key is 32");
        Throws<SealwortException>("empty password", () => Cipher.EncryptMessage("", "m"), "empty password");
        Throws<SealwortException>("empty message", () => Cipher.EncryptMessageUtf8(""), "empty message");
        Throws<SealwortException>("NUL", () => Cipher.EncryptMessage("a\0b"), "NUL");
        Throws<ArgumentNullException>("null data", () => Cipher.AesEncrypt(null, new byte[0]), "data");
        Throws<EncoderFallbackException>("lone surrogate", () => Cipher.EncryptMessageUtf8("\udc80"), "");

        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
