using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Sealwort.PackageTests
{
    /// <summary>The shared tables in tests/data, whose paths the test's runner passes in the environment.</summary>
    internal static class Tables
    {
        internal static IEnumerable<string[]> Rows(string variable)
        {
            string? path = Environment.GetEnvironmentVariable(variable);
            if (string.IsNullOrEmpty(path)) throw new InvalidOperationException(variable + " is not set");
            foreach (string line in File.ReadAllLines(path))
                if (line.Length > 0 && !line.StartsWith("#")) yield return line.Split('\t');
        }

        internal static byte[] Hex(string hex)
        {
            return Convert.FromHexString(hex);
        }

        /// <summary>A contract field: "hex:" and its bytes, or its text's UTF-8 bytes.</summary>
        internal static byte[] ContractField(string field)
        {
            return field.StartsWith("hex:") ? Hex(field.Substring(4)) : Encoding.UTF8.GetBytes(field);
        }

        /// <summary>An edge field's text: \uXXXX one UTF-16 unit, \UXXXXXXXX one scalar, \0, \t, \n, \\.</summary>
        internal static string Unescape(string text)
        {
            var result = new StringBuilder();
            for (int i = 0; i < text.Length; ++i)
            {
                if (text[i] != '\\' || i + 1 == text.Length)
                {
                    result.Append(text[i]);
                    continue;
                }
                char c = text[++i];
                switch (c)
                {
                    case 'u':
                        result.Append((char)Convert.ToInt32(text.Substring(i + 1, 4), 16));
                        i += 4;
                        break;
                    case 'U':
                        result.Append(char.ConvertFromUtf32(Convert.ToInt32(text.Substring(i + 1, 8), 16)));
                        i += 8;
                        break;
                    case '0': result.Append('\0'); break;
                    case 't': result.Append('\t'); break;
                    case 'n': result.Append('\n'); break;
                    case '\\': result.Append('\\'); break;
                    default: throw new FormatException("unknown escape \\" + c + " in " + text);
                }
            }
            return result.ToString();
        }
    }
}
