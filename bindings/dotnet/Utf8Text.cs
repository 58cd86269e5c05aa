namespace Sealwort
{
    /// <summary>
    /// UTF-8 bytes read as the library's UTF-8 forms read them: valid text is
    /// itself, and each maximal ill-formed subpart becomes one U+FFFD.  The
    /// platform's decoders disagree on that (Mono merges subparts), so the
    /// wrapper never uses them to replace anything.
    /// </summary>
    internal static class Utf8Text
    {
        internal static string Decode(byte[] bytes)
        {
            // Well-formed text has one reading, which a strict decoder gives
            // fastest; only ill-formed text takes the rule below.
            try
            {
                return Text.Utf8.GetString(bytes);
            }
            catch (System.Text.DecoderFallbackException)
            {
                return Replaced(bytes);
            }
        }

        private static unsafe string Replaced(byte[] bytes)
        {
            int n = bytes.Length;
            // A byte gives at most one UTF-16 unit; four give at most two.
            char[] text = new char[n];
            int length = 0;
            fixed (byte* s = bytes)
            fixed (char* t = text)
            {
                int i = 0;
                while (i < n)
                {
                    int b = s[i];
                    if (b < 0x80)
                    {
                        t[length++] = (char)b;
                        ++i;
                        continue;
                    }
                    int tail, low = 0x80, high = 0xBF;
                    if (b >= 0xC2 && b <= 0xDF) tail = 1;
                    else if (b == 0xE0) { tail = 2; low = 0xA0; }
                    else if (b == 0xED) { tail = 2; high = 0x9F; }
                    else if (b >= 0xE1 && b <= 0xEF) tail = 2;
                    else if (b == 0xF0) { tail = 3; low = 0x90; }
                    else if (b == 0xF4) { tail = 3; high = 0x8F; }
                    else if (b >= 0xF1 && b <= 0xF3) tail = 3;
                    else
                    {
                        t[length++] = '\uFFFD';
                        ++i;
                        continue;
                    }
                    int scalar = b & (0x3F >> tail);
                    int j = i + 1;
                    bool whole = true;
                    for (int k = 0; k < tail; ++k, ++j)
                    {
                        if (j >= n || s[j] < low || s[j] > high)
                        {
                            whole = false;
                            break;
                        }
                        scalar = (scalar << 6) | (s[j] & 0x3F);
                        low = 0x80;
                        high = 0xBF;
                    }
                    if (!whole) t[length++] = '\uFFFD';
                    else if (scalar < 0x10000) t[length++] = (char)scalar;
                    else
                    {
                        scalar -= 0x10000;
                        t[length++] = (char)(0xD800 + (scalar >> 10));
                        t[length++] = (char)(0xDC00 + (scalar & 0x3FF));
                    }
                    i = j;
                }
            }
            return new string(text, 0, length);
        }
    }
}
