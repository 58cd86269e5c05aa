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
            return EdgeRows.FromHex(hex);
        }

        /// <summary>A contract field: "hex:" and its bytes, or its text's UTF-8 bytes.</summary>
        internal static byte[] ContractField(string field)
        {
            return field.StartsWith("hex:") ? Hex(field.Substring(4)) : Encoding.UTF8.GetBytes(field);
        }
    }
}
