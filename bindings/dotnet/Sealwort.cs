// Sealwort from .NET: the message and AES functions of Sealwort.dll (Windows,
// 32- or 64-bit to match the process) and libsealwort.so.1 (Linux; Mono finds
// it through Sealwort.dll.config's dllmap).
//
// Every result buffer goes back to Sealwort_FreeBuffer in a finally block.
// The plain message functions pass strings in the ANSI code page (the one
// the DLL's local code page is on Windows) and throw rather than let a
// character the code page lacks become '?'.  The UTF-8 functions convert
// between string and UTF-8 here, so no ANSI round trip can lose a
// character: their ciphertexts are those of the library's UTF-8 forms.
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

    /// <summary>The thirteen functions as the library exports them.</summary>
    internal static class NativeMethods
    {
        // Windows finds Sealwort.dll whatever the case; Mono maps the name.
        private const string Library = "Sealwort";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi,
                   BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern int Sealwort_EncryptMessage(string message, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi,
                   BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern int Sealwort_DecryptMessage(string ciphertext, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi,
                   BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern int Sealwort_EncryptMessageWithPassword(string password, string message,
                                                                       out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi,
                   BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern int Sealwort_DecryptMessageWithPassword(string password, string ciphertext,
                                                                       out IntPtr result);

        // The same functions over zero-terminated bytes the caller made.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "Sealwort_EncryptMessage")]
        internal static extern int EncryptMessageBytes(byte[] message, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "Sealwort_DecryptMessage")]
        internal static extern int DecryptMessageBytes(byte[] ciphertext, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl,
                   EntryPoint = "Sealwort_EncryptMessageWithPassword")]
        internal static extern int EncryptMessageWithPasswordBytes(byte[] password, byte[] message,
                                                                   out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl,
                   EntryPoint = "Sealwort_DecryptMessageWithPassword")]
        internal static extern int DecryptMessageWithPasswordBytes(byte[] password, byte[] ciphertext,
                                                                   out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Encrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Decrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void Sealwort_FreeBuffer(IntPtr buffer);
    }

    /// <summary>
    /// The library's two families.  Messages: text to Base64 text under a
    /// password or the build's default passphrase (a wrong password is not
    /// detected).  AES: AES-256-CBC over bytes under a key of 0 to 32 bytes.
    /// Every method may be called from any thread.
    /// </summary>
    public static class Cipher
    {
        /// <summary>The header's SEALWORT_MAX_KEY_LENGTH.</summary>
        public const int MaxKeyLength = 32;
        /// <summary>The header's SEALWORT_AES_MAX_PLAINTEXT.</summary>
        public const int AesMaxPlaintext = 2147483631;
        /// <summary>The header's SEALWORT_MAX_MESSAGE_LENGTH.</summary>
        public const int MaxMessageLength = 1610612732;

        private delegate int TextCall(out IntPtr result);
        private delegate int BytesCall(out IntPtr result, out int length);

        /// <summary>Encrypts an ANSI message under the default passphrase.</summary>
        public static string EncryptMessage(string message)
        {
            Check(message, "message");
            return Text("EncryptMessage", (out IntPtr r) => NativeMethods.Sealwort_EncryptMessage(message, out r));
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage into ANSI text.</summary>
        public static string DecryptMessage(string ciphertext)
        {
            Check(ciphertext, "ciphertext");
            return Text("DecryptMessage", (out IntPtr r) => NativeMethods.Sealwort_DecryptMessage(ciphertext, out r));
        }

        /// <summary>Encrypts an ANSI message under an ANSI password.</summary>
        public static string EncryptMessage(string password, string message)
        {
            Check(password, "password");
            Check(message, "message");
            return Text("EncryptMessageWithPassword",
                        (out IntPtr r) => NativeMethods.Sealwort_EncryptMessageWithPassword(password, message, out r));
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage(password, message).</summary>
        public static string DecryptMessage(string password, string ciphertext)
        {
            Check(password, "password");
            Check(ciphertext, "ciphertext");
            return Text("DecryptMessageWithPassword",
                        (out IntPtr r) => NativeMethods.Sealwort_DecryptMessageWithPassword(password, ciphertext, out r));
        }

        /// <summary>Encrypts the UTF-8 form of a message under the default passphrase.</summary>
        public static string EncryptMessageUtf8(string message)
        {
            byte[] bytes = Utf8(message, "message");
            return Text("EncryptMessage", (out IntPtr r) => NativeMethods.EncryptMessageBytes(bytes, out r));
        }

        /// <summary>Decrypts a ciphertext of UTF-8 text; ill-formed UTF-8 becomes U+FFFD.</summary>
        public static string DecryptMessageUtf8(string ciphertext)
        {
            byte[] bytes = Utf8(ciphertext, "ciphertext");
            return Utf8Text("DecryptMessage", (out IntPtr r) => NativeMethods.DecryptMessageBytes(bytes, out r));
        }

        /// <summary>Encrypts the UTF-8 form of a message under a password (as UTF-8).</summary>
        public static string EncryptMessageUtf8(string password, string message)
        {
            byte[] key = Utf8(password, "password");
            byte[] bytes = Utf8(message, "message");
            return Text("EncryptMessageWithPassword",
                        (out IntPtr r) => NativeMethods.EncryptMessageWithPasswordBytes(key, bytes, out r));
        }

        /// <summary>Decrypts a ciphertext of EncryptMessageUtf8(password, message).</summary>
        public static string DecryptMessageUtf8(string password, string ciphertext)
        {
            byte[] key = Utf8(password, "password");
            byte[] bytes = Utf8(ciphertext, "ciphertext");
            return Utf8Text("DecryptMessageWithPassword",
                            (out IntPtr r) => NativeMethods.DecryptMessageWithPasswordBytes(key, bytes, out r));
        }

        /// <summary>AES-256-CBC ciphertext of data under a key of 0 to 32 bytes.</summary>
        public static byte[] AesEncrypt(byte[] data, byte[] key)
        {
            CheckAes(data, "data", key, AesMaxPlaintext);
            byte[] result = Bytes((out IntPtr r, out int n) =>
                                  NativeMethods.Sealwort_AES_Encrypt(data, data.Length, key, key.Length, out r, out n));
            if (result == null) throw new OutOfMemoryException("Sealwort_AES_Encrypt ran out of memory");
            return result;
        }

        /// <summary>The plaintext of an AES ciphertext; throws SealwortException
        /// ("wrong key or damaged ciphertext") when it does not decrypt.</summary>
        public static byte[] AesDecrypt(byte[] ciphertext, byte[] key)
        {
            CheckAes(ciphertext, "ciphertext", key, int.MaxValue);
            byte[] result = Bytes((out IntPtr r, out int n) =>
                                  NativeMethods.Sealwort_AES_Decrypt(ciphertext, ciphertext.Length, key, key.Length,
                                                                     out r, out n));
            if (result == null) throw new SealwortException("wrong key or damaged ciphertext");
            return result;
        }

        /// <summary>AES-256-CBC ciphertext of the UTF-8 form of a text.</summary>
        public static byte[] AesEncryptUtf8(string text, byte[] key)
        {
            if (text == null) throw new ArgumentNullException("text");
            return AesEncrypt(Strict.GetBytes(text), key);
        }

        /// <summary>The UTF-8 text of an AES ciphertext; ill-formed UTF-8 becomes U+FFFD.</summary>
        public static string AesDecryptUtf8(byte[] ciphertext, byte[] key)
        {
            return Encoding.UTF8.GetString(AesDecrypt(ciphertext, key));
        }

        // Throws on a lone surrogate instead of encoding it as U+FFFD.
        private static readonly Encoding Strict = new UTF8Encoding(false, true);

        private static void Check(string text, string name)
        {
            if (text == null) throw new ArgumentNullException(name);
            if (text.Length == 0) throw new SealwortException("empty " + name);
            if (text.IndexOf('\0') >= 0) throw new SealwortException(name + " holds a NUL character");
        }

        private static byte[] Utf8(string text, string name)
        {
            Check(text, name);
            byte[] bytes = Strict.GetBytes(text);
            if (bytes.Length > MaxMessageLength)
                throw new SealwortException(name + " is " + bytes.Length + " bytes; the longest is " + MaxMessageLength);
            Array.Resize(ref bytes, bytes.Length + 1);
            return bytes;
        }

        private static void CheckAes(byte[] data, string name, byte[] key, int limit)
        {
            if (data == null) throw new ArgumentNullException(name);
            if (key == null) throw new ArgumentNullException("key");
            if (key.Length > MaxKeyLength)
                throw new SealwortException("key is " + key.Length + " bytes; the longest AES key is " + MaxKeyLength);
            if (data.Length > limit)
                throw new SealwortException(name + " is " + data.Length + " bytes; the longest is " + limit);
        }

        private static string Text(string name, TextCall call)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                if (call(out result) != 1) throw new SealwortException("Sealwort_" + name + " failed");
                return Marshal.PtrToStringAnsi(result);
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
        }

        private static string Utf8Text(string name, TextCall call)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                if (call(out result) != 1) throw new SealwortException("Sealwort_" + name + " failed");
                int length = 0;
                while (Marshal.ReadByte(result, length) != 0) ++length;
                byte[] bytes = new byte[length];
                Marshal.Copy(result, bytes, 0, length);
                return Encoding.UTF8.GetString(bytes);
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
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
