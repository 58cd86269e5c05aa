using System;

namespace Sealwort
{
    /// <summary>
    /// AES-256-CBC with PKCS #7 padding over bytes, under one key of 0 to
    /// <see cref="Cipher.MaxKeyLength"/> bytes (completed to 32 bytes as the library
    /// completes it).  An instance holds a copy of the key and may be used from any
    /// number of threads at once.
    /// </summary>
    public sealed class AesCipher
    {
        private const string WrongKey = "wrong key or damaged ciphertext";

        private readonly byte[] key;

        /// <exception cref="SealwortException"><see cref="SealwortError.KeyLength"/>: a key over 32 bytes.</exception>
        public AesCipher(byte[] key)
        {
            if (key == null) throw new ArgumentNullException("key");
            if (key.Length > Cipher.MaxKeyLength)
                throw new SealwortException(SealwortError.KeyLength,
                                            "key is " + key.Length + " bytes; the longest is " + Cipher.MaxKeyLength);
            this.key = (byte[])key.Clone();
        }

        /// <summary>A key given as text: its UTF-8 bytes, of which there may be 32.</summary>
        /// <exception cref="SealwortException"><see cref="SealwortError.KeyLength"/>: over 32 bytes;
        /// <see cref="SealwortError.NotText"/>: a lone surrogate.</exception>
        public AesCipher(string key) : this(KeyBytes(key)) { }

#if NET
        /// <exception cref="SealwortException"><see cref="SealwortError.KeyLength"/>: a key over 32 bytes.</exception>
        public AesCipher(ReadOnlySpan<byte> key) : this(key.ToArray()) { }

        /// <summary>The ciphertext of bytes.</summary>
        public byte[] Encrypt(ReadOnlySpan<byte> data)
        {
            return Encrypt(data.ToArray());
        }

        /// <summary>The plaintext of a ciphertext.</summary>
        public byte[] Decrypt(ReadOnlySpan<byte> ciphertext)
        {
            return Decrypt(ciphertext.ToArray());
        }
#endif

        /// <summary>The ciphertext of bytes (at most <see cref="Cipher.AesMaxPlaintext"/>).</summary>
        public byte[] Encrypt(byte[] data)
        {
            if (data == null) throw new ArgumentNullException("data");
            if (data.Length > Cipher.AesMaxPlaintext) throw Text.TooLong("data", data.Length, Cipher.AesMaxPlaintext);
            return Native.Bytes((out IntPtr r, out int n) =>
                NativeMethods.Sealwort_AES_Encrypt(data, data.Length, key, key.Length, out r, out n),
                Native.OutOfMemory);
        }

        /// <summary>The plaintext of a ciphertext.</summary>
        /// <exception cref="SealwortException"><see cref="SealwortError.Damaged"/>: it does not decrypt under this key.</exception>
        public byte[] Decrypt(byte[] ciphertext)
        {
            if (ciphertext == null) throw new ArgumentNullException("ciphertext");
            if (ciphertext.Length == 0) throw new SealwortException(SealwortError.Empty, "empty ciphertext");
            if (ciphertext.Length % 16 != 0)
                throw new SealwortException(SealwortError.Damaged, WrongKey);
            return Native.Bytes((out IntPtr r, out int n) =>
                NativeMethods.Sealwort_AES_Decrypt(ciphertext, ciphertext.Length, key, key.Length, out r, out n),
                () => new SealwortException(SealwortError.Damaged, WrongKey));
        }

        /// <summary>The ciphertext of a text's UTF-8 form.</summary>
        public byte[] EncryptText(string text)
        {
            return Encrypt(Utf8(text, "text"));
        }

        /// <summary>The UTF-8 text of a ciphertext: each maximal ill-formed part becomes one U+FFFD.</summary>
        public string DecryptText(byte[] ciphertext)
        {
            return Utf8Text.Decode(Decrypt(ciphertext));
        }

        private static byte[] KeyBytes(string key)
        {
            return Utf8(key, "key");
        }

        private static byte[] Utf8(string text, string name)
        {
            if (text == null) throw new ArgumentNullException(name);
            try
            {
                return Text.Utf8.GetBytes(text);
            }
            catch (System.Text.EncoderFallbackException e)
            {
                throw Text.Unencodable(name, Text.Utf8, e);
            }
        }
    }
}
