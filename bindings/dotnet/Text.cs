using System;
using System.Text;

namespace Sealwort
{
    /// <summary>
    /// Strings to the library's C strings and results back: the wrapper's
    /// own encodings, never the marshaller's "ANSI".
    /// </summary>
    internal static class Text
    {
        /// <summary>UTF-8 that throws on a lone surrogate instead of writing U+FFFD.</summary>
        internal static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        internal static Encoding MakeLocal()
        {
            int codePage = Environment.OSVersion.Platform == PlatformID.Win32NT ? (int)NativeMethods.GetACP() : 65001;
            if (codePage == 65001) return Utf8;
#if NET
            // The code pages without registering a provider for the whole process.
            Encoding local = System.Text.CodePagesEncodingProvider.Instance.GetEncoding(codePage) ??
                             Encoding.GetEncoding(codePage);
            return Strict(local);
#else
            return Encoding.GetEncoding(codePage, EncoderFallback.ExceptionFallback,
                                        new DecoderReplacementFallback("\uFFFD"));
#endif
        }

        /// <summary>
        /// A text as a C string: its bytes in <paramref name="encoding"/> and a zero, refused as
        /// the library would refuse it, before any call.
        /// </summary>
        internal static byte[] Terminated(string text, string name, Encoding encoding, int limit)
        {
            if (text == null) throw new ArgumentNullException(name);
            if (encoding == null) throw new ArgumentNullException("encoding");
            if (text.Length == 0) throw new SealwortException(SealwortError.Empty, "empty " + name);
            Encoding strict = Strict(encoding);
            int count;
            try
            {
                count = strict.GetByteCount(text);
            }
            catch (EncoderFallbackException e)
            {
                throw Unencodable(name, encoding, e);
            }
            if (count > limit) throw TooLong(name, count, limit);
            byte[] bytes = new byte[count + 1];
            strict.GetBytes(text, 0, text.Length, bytes, 0);
            return Checked(bytes, count, name);
        }

        /// <summary>Bytes as a C string: a copy with a zero after them.</summary>
        internal static byte[] Terminated(byte[] data, string name, int limit)
        {
            if (data == null) throw new ArgumentNullException(name);
            if (data.Length == 0) throw new SealwortException(SealwortError.Empty, "empty " + name);
            if (data.Length > limit) throw TooLong(name, data.Length, limit);
            byte[] bytes = new byte[data.Length + 1];
            Buffer.BlockCopy(data, 0, bytes, 0, data.Length);
            return Checked(bytes, data.Length, name);
        }

        /// <summary>A result's bytes as text of an encoding: bytes that are not text in it become U+FFFD.</summary>
        internal static string Decode(byte[] bytes, Encoding encoding)
        {
            if (encoding.CodePage == 65001) return Utf8Text.Decode(bytes);
            if (!(encoding.DecoderFallback is DecoderReplacementFallback))
            {
                encoding = (Encoding)encoding.Clone();
                encoding.DecoderFallback = new DecoderReplacementFallback("\uFFFD");
            }
            return encoding.GetString(bytes);
        }

        internal static SealwortException TooLong(string name, long count, long limit)
        {
            return new SealwortException(SealwortError.Limit,
                                         name + " is " + count + " bytes; the longest is " + limit);
        }

        // The C string ends at the first zero: one inside would shorten it.
        private static byte[] Checked(byte[] bytes, int count, string name)
        {
            if (Array.IndexOf(bytes, (byte)0, 0, count) >= 0)
                throw new SealwortException(SealwortError.Nul, name + " holds a NUL byte once encoded");
            return bytes;
        }

        private static Encoding Strict(Encoding encoding)
        {
            if (encoding.EncoderFallback is EncoderExceptionFallback) return encoding;
            Encoding strict = (Encoding)encoding.Clone();
            strict.EncoderFallback = EncoderFallback.ExceptionFallback;
            return strict;
        }

        internal static SealwortException Unencodable(string name, Encoding encoding, EncoderFallbackException e)
        {
            if (char.IsSurrogate(e.CharUnknown) && !e.IsUnknownSurrogate())
                return new SealwortException(SealwortError.NotText,
                                             name + " holds a lone surrogate, which has no encoded form", e);
            int scalar = e.IsUnknownSurrogate() ? char.ConvertToUtf32(e.CharUnknownHigh, e.CharUnknownLow)
                                                : e.CharUnknown;
            return new SealwortException(SealwortError.Encoding,
                                         name + " holds U+" + scalar.ToString("X4") + ", which " +
                                         encoding.WebName + " cannot represent", e);
        }
    }
}
