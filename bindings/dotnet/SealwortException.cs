using System;

namespace Sealwort
{
    /// <summary>Why a call was refused or failed.</summary>
    public enum SealwortError
    {
        /// <summary>A failure with no more specific reason.</summary>
        Failed = 0,
        /// <summary>An empty password, message or ciphertext.</summary>
        Empty,
        /// <summary>A password, message or ciphertext whose encoded bytes hold a NUL.</summary>
        Nul,
        /// <summary>A string with no encoded form at all: a lone surrogate.</summary>
        NotText,
        /// <summary>A character the caller's encoding cannot represent.</summary>
        Encoding,
        /// <summary>An argument past a documented size limit.</summary>
        Limit,
        /// <summary>An AES key longer than <see cref="Cipher.MaxKeyLength"/> bytes.</summary>
        KeyLength,
        /// <summary>A wrong password or key, or a damaged message or ciphertext.</summary>
        Damaged,
        /// <summary>The library ran out of memory.</summary>
        OutOfMemory,
    }

    /// <summary>
    /// A call the library refused, or a decryption that failed.  <see cref="Error"/> tells
    /// why; the message says it in words.  No other exception leaves a decryption.
    /// </summary>
    public class SealwortException : Exception
    {
        /// <summary>Why the call failed.</summary>
        public SealwortError Error { get; private set; }

        public SealwortException() : this(SealwortError.Failed, "the call failed") { }

        public SealwortException(string message) : this(SealwortError.Failed, message) { }

        public SealwortException(string message, Exception innerException)
            : this(SealwortError.Failed, message, innerException) { }

        public SealwortException(SealwortError error, string message) : base(message)
        {
            Error = error;
        }

        public SealwortException(SealwortError error, string message, Exception innerException)
            : base(message, innerException)
        {
            Error = error;
        }
    }
}
