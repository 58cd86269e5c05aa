using System;
using System.Text;

namespace Sealwort
{
    /// <summary>
    /// Messages under one password: text to Base64 text and back.  The password is given
    /// once, so it cannot change places with a message.  An instance holds only what it was
    /// given and may be used from any number of threads at once.
    /// </summary>
    /// <remarks>
    /// A decryption is checked as the command and the SQL functions check it: under the
    /// right password the decrypted text ends exactly at the last byte the Base64 decodes
    /// to.  That catches a cut, extended or non-Base64 ciphertext and about 299 of 300 wrong
    /// passwords; the format has no integrity protection, so it cannot catch a change that
    /// keeps the length and the last byte.  Pass <c>check: false</c> for the decrypted
    /// bytes whatever they are.  A ciphertext string is read as its UTF-8 bytes, of which
    /// the library takes the Base64 alphabet and skips the rest.
    /// </remarks>
    public sealed class MessageCipher
    {
        private const string WrongPassword = "wrong password or damaged message";
        private const int PasswordLimit = int.MaxValue - 1;

        private static readonly MessageCipher DefaultCipher = new MessageCipher();

        private readonly byte[] password;
        private readonly bool passphrase;
        private readonly Encoding encoding;

        /// <summary>A password, and the messages' text, in <see cref="Cipher.LocalEncoding"/>.</summary>
        public MessageCipher(string password) : this(password, Cipher.LocalEncoding) { }

        /// <summary>
        /// A password, and the messages' text, as the bytes of <paramref name="encoding"/>;
        /// a character it lacks is refused (<see cref="SealwortError.Encoding"/>), never replaced.
        /// </summary>
        public MessageCipher(string password, Encoding encoding)
        {
            if (encoding == null) throw new ArgumentNullException("encoding");
            this.password = Text.Terminated(password, "password", encoding, PasswordLimit);
            this.encoding = encoding;
        }

        /// <summary>A password given by its exact bytes; the messages' text in <see cref="Cipher.LocalEncoding"/>.</summary>
        public MessageCipher(byte[] password)
        {
            this.password = Text.Terminated(password, "password", PasswordLimit);
            encoding = Cipher.LocalEncoding;
        }

#if NET
        /// <summary>A password given by its exact bytes; the messages' text in <see cref="Cipher.LocalEncoding"/>.</summary>
        public MessageCipher(ReadOnlySpan<byte> password) : this(password.ToArray()) { }
#endif

        private MessageCipher()
        {
            password = new byte[0];
            passphrase = true;
            encoding = Cipher.LocalEncoding;
        }

        /// <summary>The build's default passphrase in place of a password.</summary>
        public static MessageCipher Default
        {
            get { return DefaultCipher; }
        }

        /// <summary>The encoding of the password and of the messages' text.</summary>
        public Encoding Encoding
        {
            get { return encoding; }
        }

        /// <summary>Encrypts a message, as the bytes of <see cref="Encoding"/>.</summary>
        public string Encrypt(string message)
        {
            return EncryptTerminated(Text.Terminated(message, "message", encoding, Cipher.MaxMessageLength));
        }

        // A message as the bytes of another encoding than the cipher's, for
        // Cipher.EncryptMessage(message, encoding): encoded once, with its zero.
        internal string Encrypt(string message, Encoding messageEncoding)
        {
            return EncryptTerminated(Text.Terminated(message, "message", messageEncoding, Cipher.MaxMessageLength));
        }

        /// <summary>Encrypts a message given by its exact bytes.</summary>
        public string Encrypt(byte[] message)
        {
            return EncryptTerminated(Text.Terminated(message, "message", Cipher.MaxMessageLength));
        }

#if NET
        /// <summary>Encrypts a message given by its exact bytes.</summary>
        public string Encrypt(ReadOnlySpan<byte> message)
        {
            return Encrypt(message.ToArray());
        }
#endif

        /// <summary>Encrypts the UTF-8 form of a message (the library's UTF-8 form).</summary>
        public string EncryptUtf8(string message)
        {
            return EncryptTerminated(Text.Terminated(message, "message", Text.Utf8, Cipher.MaxMessageLength));
        }

        /// <summary>Decrypts a ciphertext into text of <see cref="Encoding"/>; bytes that are not text in it become U+FFFD.</summary>
        /// <exception cref="SealwortException"><see cref="SealwortError.Damaged"/>: the check failed.</exception>
        public string Decrypt(string ciphertext, bool check = true)
        {
            return Text.Decode(DecryptBytes(ciphertext, check), encoding);
        }

        /// <summary>Decrypts a ciphertext of UTF-8 text: each maximal ill-formed part becomes one U+FFFD.</summary>
        public string DecryptUtf8(string ciphertext, bool check = true)
        {
            return Utf8Text.Decode(DecryptBytes(ciphertext, check));
        }

        /// <summary>Decrypts a ciphertext into the message's exact bytes.</summary>
        public byte[] DecryptBytes(string ciphertext, bool check = true)
        {
            byte[] cipher = Text.Terminated(ciphertext, "ciphertext", Text.Utf8, int.MaxValue - 1);
            byte[] plain = Native.Text((out IntPtr r) => passphrase
                ? NativeMethods.Sealwort_DecryptMessage(cipher, out r)
                : NativeMethods.Sealwort_DecryptMessageWithPassword(password, cipher, out r), Native.OutOfMemory);
            if (check && !Whole(cipher, plain.Length)) throw new SealwortException(SealwortError.Damaged, WrongPassword);
            return plain;
        }

        private string EncryptTerminated(byte[] message)
        {
            byte[] text = Native.Text((out IntPtr r) => passphrase
                ? NativeMethods.Sealwort_EncryptMessage(message, out r)
                : NativeMethods.Sealwort_EncryptMessageWithPassword(password, message, out r), Native.OutOfMemory);
            return Encoding.ASCII.GetString(text);
        }

        // The format's one check: the alphabet characters of the Base64 text
        // (the only ones the library reads, 6 bits each) decode to the message
        // and its terminating zero.
        private static bool Whole(byte[] ciphertext, int plainLength)
        {
            long characters = 0;
            foreach (byte c in ciphertext) characters += Alphabet[c];
            return characters * 3 / 4 == plainLength + 1L;
        }

        // 1 for each byte of the Base64 alphabet, 0 for the rest.
        private static readonly byte[] Alphabet = MakeAlphabet();

        private static byte[] MakeAlphabet()
        {
            var alphabet = new byte[256];
            foreach (char c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") alphabet[c] = 1;
            return alphabet;
        }
    }
}
