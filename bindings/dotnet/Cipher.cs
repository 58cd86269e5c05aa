// Sealwort from .NET and Mono: the message and AES functions of Sealwort.dll
// (Windows, 32- or 64-bit to match the process) and libsealwort.so (Linux).
//
// Every argument goes to the library as bytes this code encoded, and every
// result comes back as bytes it decodes, with an encoding named in the code:
// no marshaller's idea of "ANSI" can shorten an argument or throw on a
// result.  What leaves the wrapper is SealwortException (its Error says
// why), an ArgumentNullException for a null argument, and a
// DllNotFoundException naming the file where the library is missing.
using System.Text;

namespace Sealwort
{
    /// <summary>
    /// The library's limits, its local encoding, and the static forms of the first release:
    /// each a thin wrapper over <see cref="MessageCipher"/> or <see cref="AesCipher"/>,
    /// which new code uses instead.  Every method may be called from any thread.
    /// </summary>
    public static class Cipher
    {
        /// <summary>The header's SEALWORT_MAX_KEY_LENGTH.</summary>
        public const int MaxKeyLength = 32;
        /// <summary>The header's SEALWORT_AES_MAX_PLAINTEXT.</summary>
        public const int AesMaxPlaintext = 2147483631;
        /// <summary>The header's SEALWORT_MAX_MESSAGE_LENGTH.</summary>
        public const int MaxMessageLength = 1610612732;

        /// <summary>
        /// The text of the plain message forms: on Windows the ANSI code page, the library's
        /// local code page there; elsewhere UTF-8.  Encoding refuses a character it lacks;
        /// decoding gives U+FFFD for bytes that are not text in it, never an exception.
        /// </summary>
        public static readonly Encoding LocalEncoding = Text.MakeLocal();

        /// <summary>Encrypts a message (in LocalEncoding) under the default passphrase:
        /// <c>MessageCipher.Default.Encrypt(message)</c>.</summary>
        public static string EncryptMessage(string message)
        {
            return MessageCipher.Default.Encrypt(message);
        }

        /// <summary>Encrypts a message, as the bytes of an encoding, under the default passphrase.</summary>
        public static string EncryptMessage(string message, Encoding encoding)
        {
            return MessageCipher.Default.Encrypt(message, encoding);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage into LocalEncoding text:
        /// <c>MessageCipher.Default.Decrypt(ciphertext, check)</c>.</summary>
        public static string DecryptMessage(string ciphertext, bool check = true)
        {
            return MessageCipher.Default.Decrypt(ciphertext, check);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage into text of an encoding.</summary>
        public static string DecryptMessage(string ciphertext, Encoding encoding, bool check = true)
        {
            if (encoding == null) throw new System.ArgumentNullException("encoding");
            return Text.Decode(MessageCipher.Default.DecryptBytes(ciphertext, check), encoding);
        }

        /// <summary>Encrypts a message under a password, both in LocalEncoding:
        /// <c>new MessageCipher(password).Encrypt(message)</c>.</summary>
        public static string EncryptMessage(string password, string message)
        {
            return new MessageCipher(password).Encrypt(message);
        }

        /// <summary>Encrypts a message under a password, both as the bytes of an encoding:
        /// <c>new MessageCipher(password, encoding).Encrypt(message)</c>.</summary>
        public static string EncryptMessage(string password, string message, Encoding encoding)
        {
            return new MessageCipher(password, encoding).Encrypt(message);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessage(password, message):
        /// <c>new MessageCipher(password).Decrypt(ciphertext, check)</c>.</summary>
        public static string DecryptMessage(string password, string ciphertext, bool check = true)
        {
            return new MessageCipher(password).Decrypt(ciphertext, check);
        }

        /// <summary>Decrypts under a password into text of an encoding (the password's too):
        /// <c>new MessageCipher(password, encoding).Decrypt(ciphertext, check)</c>.</summary>
        public static string DecryptMessage(string password, string ciphertext, Encoding encoding, bool check = true)
        {
            return new MessageCipher(password, encoding).Decrypt(ciphertext, check);
        }

        /// <summary>Encrypts the UTF-8 form of a message under the default passphrase.</summary>
        public static string EncryptMessageUtf8(string message)
        {
            return MessageCipher.Default.EncryptUtf8(message);
        }

        /// <summary>Decrypts a ciphertext of UTF-8 text; each maximal ill-formed part becomes one U+FFFD.</summary>
        public static string DecryptMessageUtf8(string ciphertext, bool check = true)
        {
            return MessageCipher.Default.DecryptUtf8(ciphertext, check);
        }

        /// <summary>Encrypts the UTF-8 form of a message under a password (as UTF-8):
        /// <c>new MessageCipher(password, new UTF8Encoding()).EncryptUtf8(message)</c>.</summary>
        public static string EncryptMessageUtf8(string password, string message)
        {
            return new MessageCipher(password, Text.Utf8).EncryptUtf8(message);
        }

        /// <summary>Decrypts a ciphertext of EncryptMessageUtf8(password, message).</summary>
        public static string DecryptMessageUtf8(string password, string ciphertext, bool check = true)
        {
            return new MessageCipher(password, Text.Utf8).DecryptUtf8(ciphertext, check);
        }

        /// <summary>AES-256-CBC ciphertext of data under a key of 0 to 32 bytes:
        /// <c>new AesCipher(key).Encrypt(data)</c>.</summary>
        public static byte[] AesEncrypt(byte[] data, byte[] key)
        {
            if (data == null) throw new System.ArgumentNullException("data");
            return new AesCipher(key).Encrypt(data);
        }

        /// <summary>The plaintext of an AES ciphertext: <c>new AesCipher(key).Decrypt(ciphertext)</c>.</summary>
        public static byte[] AesDecrypt(byte[] ciphertext, byte[] key)
        {
            if (ciphertext == null) throw new System.ArgumentNullException("ciphertext");
            return new AesCipher(key).Decrypt(ciphertext);
        }

        /// <summary>AES-256-CBC ciphertext of the UTF-8 form of a text.</summary>
        public static byte[] AesEncryptUtf8(string text, byte[] key)
        {
            if (text == null) throw new System.ArgumentNullException("text");
            return new AesCipher(key).EncryptText(text);
        }

        /// <summary>The UTF-8 text of an AES ciphertext; each maximal ill-formed part becomes one U+FFFD.</summary>
        public static string AesDecryptUtf8(byte[] ciphertext, byte[] key)
        {
            if (ciphertext == null) throw new System.ArgumentNullException("ciphertext");
            return new AesCipher(key).DecryptText(ciphertext);
        }
    }
}
