// Sealwort from .NET: the message and AES functions of Sealwort.dll (Windows,
// 32- or 64-bit to match the process) and libsealwort.so.1 (Linux; Mono finds
// it through the dllmap in the config file beside the assembly that holds
// this code, named after that assembly).
//
// Every argument goes to the library as bytes this code encoded, and every
// result comes back as bytes it decodes, with an encoding named in the code:
// no marshaller's idea of "ANSI" (UTF-8 under Mono, whatever the locale) can
// throw on a result.  Every result buffer goes back to Sealwort_FreeBuffer in
// a finally block.  What leaves the wrapper is SealwortException (a refusal,
// a wrong key or password, a damaged ciphertext, memory), or an
// ArgumentException (null, or a character the encoding lacks).
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Sealwort
{
    /// <summary>A call the library refused; the message says why.</summary>
    public class SealwortException : Exception
    {
        public SealwortException(string message) : base(message) { }
    }

    /// <summary>The functions the wrapper calls, over bytes it made.</summary>
    internal static class NativeMethods
    {
        // Windows finds Sealwort.dll whatever the case; Mono maps the name.
        private const string Library = "Sealwort";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_EncryptMessage(byte[] message, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_DecryptMessage(byte[] ciphertext, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_EncryptMessageWithPassword(byte[] password, byte[] message,
                                                                       out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_DecryptMessageWithPassword(byte[] password, byte[] ciphertext,
                                                                       out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Encrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Decrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void Sealwort_FreeBuffer(IntPtr buffer);

        [DllImport("kernel32.dll")]
        internal static extern uint GetACP();
    }

    /// <summary>
    /// The library's two families.  Messages: text to Base64 text under a
    /// password or the build's default passphrase.  AES: AES-256-CBC over
    /// bytes under a key of 0 to 32 bytes.  Every method may be called from
    /// any thread.
    /// </summary>
    /// <remarks>
    /// A message decryption is checked as the command and the SQL functions
    /// check it: under the right password the decrypted text ends exactly at
    /// the last byte the Base64 decodes to.  That catches a cut, extended or
    /// non-Base64 ciphertext and about 299 of 300 wrong passwords (for one
    /// pair of passwords whole message lengths pass or fail together); it
    /// cannot catch a change that keeps the length and the last byte, since
    /// the format has no integrity protection.  Pass check: false for the
    /// decrypted bytes whatever they are.
    /// </remarks>
    public static class Cipher
    {
        /// <summary>The header's SEALWORT_MAX_KEY_LENGTH.</summary>
        public const int MaxKeyLength = 32;
        /// <summary>The header's SEALWORT_AES_MAX_PLAINTEXT.</summary>
        public const int AesMaxPlaintext = 2147483631;
        /// <summary>The header's SEALWORT_MAX_MESSAGE_LENGTH.</summary>
        public const int MaxMessageLength = 1610612732;

        /// <summary>
        /// The text of the plain message forms: on Windows the ANSI code page,
        /// the library's local code page there; elsewhere UTF-8.  Encoding
        /// throws on a character it lacks; decoding gives U+FFFD for bytes that
        /// are not text in it, never an exception.
        /// </summary>
        public static readonly Encoding LocalEncoding = MakeLocalEncoding();

        private const string WrongPassword = "wrong password or damaged message";
        private const string WrongKey = "wrong key or damaged ciphertext";

        // Throws on a lone surrogate instead of encoding it as U+FFFD.
        private static readonly Encoding Utf8 = new UTF8Encoding(false, true);
        private static readonly Encoding Utf8Lenient = new UTF8Encoding(false, false);

        private delegate int TextCall(out IntPtr result);
        private delegate int BytesCall(out IntPtr result, out int length);

        /// <summary>Encrypts a message (in LocalEncoding) under the default passphrase.</summary>
        public static string EncryptMessage(string message)
        {
            return EncryptMessage(message, LocalEncoding);
        }

        /// <summary>Encrypts a message, as the bytes of an encoding, under the default passphrase.</summary>
        public static string EncryptMessage(string message, Encoding encoding)
        {
            byte[] text = Zero(message, "message", encoding, MaxMessageLength);
            return Ascii(Call("EncryptMessage", (out IntPtr r) => NativeMethods.Sealwort_EncryptMessage(text, out r)));
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage into LocalEncoding text;
        /// throws SealwortException where the message check fails, unless check is false.</summary>
        public static string DecryptMessage(string ciphertext, bool check = true)
        {
            return DecryptMessage(ciphertext, LocalEncoding, check);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage into text of an encoding.</summary>
        public static string DecryptMessage(string ciphertext, Encoding encoding, bool check = true)
        {
            byte[] cipher = Zero(ciphertext, "ciphertext", encoding, int.MaxValue - 1);
            return encoding.GetString(Checked(cipher, Call("DecryptMessage",
                (out IntPtr r) => NativeMethods.Sealwort_DecryptMessage(cipher, out r)), check));
        }

        /// <summary>Encrypts a message under a password, both in LocalEncoding.</summary>
        public static string EncryptMessage(string password, string message)
        {
            return EncryptMessage(password, message, LocalEncoding);
        }

        /// <summary>Encrypts a message under a password, both as the bytes of an encoding.</summary>
        public static string EncryptMessage(string password, string message, Encoding encoding)
        {
            byte[] key = Zero(password, "password", encoding, int.MaxValue - 1);
            byte[] text = Zero(message, "message", encoding, MaxMessageLength);
            return Ascii(Call("EncryptMessageWithPassword",
                              (out IntPtr r) => NativeMethods.Sealwort_EncryptMessageWithPassword(key, text, out r)));
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage(password, message); throws
        /// SealwortException ("wrong password or damaged message") where the check fails.</summary>
        public static string DecryptMessage(string password, string ciphertext, bool check = true)
        {
            return DecryptMessage(password, ciphertext, LocalEncoding, check);
        }

        /// <summary>Decrypts under a password into text of an encoding (the password's too).</summary>
        public static string DecryptMessage(string password, string ciphertext, Encoding encoding, bool check = true)
        {
            byte[] key = Zero(password, "password", encoding, int.MaxValue - 1);
            byte[] cipher = Zero(ciphertext, "ciphertext", encoding, int.MaxValue - 1);
            return encoding.GetString(Checked(cipher, Call("DecryptMessageWithPassword",
                (out IntPtr r) => NativeMethods.Sealwort_DecryptMessageWithPassword(key, cipher, out r)), check));
        }

        /// <summary>Encrypts the UTF-8 form of a message under the default passphrase.</summary>
        public static string EncryptMessageUtf8(string message)
        {
            return EncryptMessage(message, Utf8);
        }

        /// <summary>Decrypts a ciphertext of UTF-8 text; ill-formed UTF-8 becomes U+FFFD.</summary>
        public static string DecryptMessageUtf8(string ciphertext, bool check = true)
        {
            return DecryptMessage(ciphertext, Utf8Lenient, check);
        }

        /// <summary>Encrypts the UTF-8 form of a message under a password (as UTF-8).</summary>
        public static string EncryptMessageUtf8(string password, string message)
        {
            return EncryptMessage(password, message, Utf8);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessageUtf8(password, message).</summary>
        public static string DecryptMessageUtf8(string password, string ciphertext, bool check = true)
        {
            byte[] key = Zero(password, "password", Utf8, int.MaxValue - 1);
            byte[] cipher = Zero(ciphertext, "ciphertext", Utf8, int.MaxValue - 1);
            return Utf8Lenient.GetString(Checked(cipher, Call("DecryptMessageWithPassword",
                (out IntPtr r) => NativeMethods.Sealwort_DecryptMessageWithPassword(key, cipher, out r)), check));
        }

        /// <summary>AES-256-CBC ciphertext of data under a key of 0 to 32 bytes.</summary>
        public static byte[] AesEncrypt(byte[] data, byte[] key)
        {
            CheckAes(data, "data", key, AesMaxPlaintext);
            byte[] result = Bytes((out IntPtr r, out int n) =>
                                  NativeMethods.Sealwort_AES_Encrypt(data, data.Length, key, key.Length, out r, out n));
            if (result == null) throw new SealwortException("Sealwort_AES_Encrypt ran out of memory");
            return result;
        }

        /// <summary>The plaintext of an AES ciphertext; throws SealwortException
        /// ("wrong key or damaged ciphertext") when it does not decrypt.</summary>
        public static byte[] AesDecrypt(byte[] ciphertext, byte[] key)
        {
            CheckAes(ciphertext, "ciphertext", key, int.MaxValue);
            if (ciphertext.Length == 0 || ciphertext.Length % 16 != 0) throw new SealwortException(WrongKey);
            byte[] result = Bytes((out IntPtr r, out int n) =>
                                  NativeMethods.Sealwort_AES_Decrypt(ciphertext, ciphertext.Length, key, key.Length,
                                                                     out r, out n));
            if (result == null) throw new SealwortException(WrongKey);
            return result;
        }

        /// <summary>AES-256-CBC ciphertext of the UTF-8 form of a text.</summary>
        public static byte[] AesEncryptUtf8(string text, byte[] key)
        {
            if (text == null) throw new ArgumentNullException("text");
            return AesEncrypt(Utf8.GetBytes(text), key);
        }

        /// <summary>The UTF-8 text of an AES ciphertext; ill-formed UTF-8 becomes U+FFFD.</summary>
        public static string AesDecryptUtf8(byte[] ciphertext, byte[] key)
        {
            return Utf8Lenient.GetString(AesDecrypt(ciphertext, key));
        }

        private static Encoding MakeLocalEncoding()
        {
            int codePage = Environment.OSVersion.Platform == PlatformID.Win32NT ? (int)NativeMethods.GetACP() : 65001;
            return Encoding.GetEncoding(codePage, EncoderFallback.ExceptionFallback,
                                        new DecoderReplacementFallback("\uFFFD"));
        }

        // A text as the library's C string: its bytes in `encoding` and a zero,
        // refused as the library would refuse it, before the call.
        private static byte[] Zero(string text, string name, Encoding encoding, int limit)
        {
            if (text == null) throw new ArgumentNullException(name);
            if (encoding == null) throw new ArgumentNullException("encoding");
            if (text.Length == 0) throw new SealwortException("empty " + name);
            if (text.IndexOf('\0') >= 0) throw new SealwortException(name + " holds a NUL character");
            int count = encoding.GetByteCount(text);
            if (count > limit)
                throw new SealwortException(name + " is " + count + " bytes; the longest is " + limit);
            byte[] bytes = new byte[count + 1];
            encoding.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        // The format's one check: the alphabet characters of the Base64 text
        // (the only ones the library reads, 6 bits each) decode to the message
        // and its terminating zero.
        private static byte[] Checked(byte[] ciphertext, byte[] plain, bool check)
        {
            if (!check) return plain;
            long characters = 0;
            foreach (byte c in ciphertext)
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '/')
                    ++characters;
            if (characters * 3 / 4 != plain.Length + 1L) throw new SealwortException(WrongPassword);
            return plain;
        }

        private static string Ascii(byte[] text)
        {
            return Encoding.ASCII.GetString(text);
        }

        // The bytes of a text result, up to its zero.  Every refusal was
        // checked before the call: a 0 here is memory.
        private static byte[] Call(string name, TextCall call)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                if (call(out result) != 1 || result == IntPtr.Zero)
                    throw new SealwortException("Sealwort_" + name + " ran out of memory");
                int length = 0;
                while (Marshal.ReadByte(result, length) != 0) ++length;
                byte[] bytes = new byte[length];
                Marshal.Copy(result, bytes, 0, length);
                return bytes;
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
        }

        private static void CheckAes(byte[] data, string name, byte[] key, int limit)
        {
            if (data == null) throw new ArgumentNullException(name);
            if (key == null) throw new ArgumentNullException("key");
            if (key.Length > MaxKeyLength)
                throw new SealwortException("key is " + key.Length + " bytes; the longest is " + MaxKeyLength);
            if (data.Length > limit)
                throw new SealwortException(name + " is " + data.Length + " bytes; the longest is " + limit);
        }

        // The result, or null when the library returned 0.
        private static byte[] Bytes(BytesCall call)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                int length;
                if (call(out result, out length) != 1) return null;
                byte[] bytes = new byte[length];
                Marshal.Copy(result, bytes, 0, length);
                return bytes;
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
        }
    }
}
