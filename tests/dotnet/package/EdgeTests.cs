using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>The edge table (SEALWORT_EDGES) through the package's API (EdgeRows, which the Mono test shares).</summary>
    public class EdgeTests
    {
        public static IEnumerable<object[]> Rows()
        {
            return Tables.Rows("SEALWORT_EDGES").Where(r => EdgeRows.SkipReason(r) == "")
                         .Select(r => new object[] { r[0], r });
        }

        [Theory]
        [MemberData(nameof(Rows))]
        public void Row(string name, string[] row)
        {
            Assert.Equal(name, row[0]);
            Assert.Equal(EdgeRows.Expected(row), EdgeRows.Outcome(row, CodePagesEncodingProvider.Instance.GetEncoding(1252)!));
        }

        /// <summary>Every row is run or skipped by name; the skips are written where the runner prints them.</summary>
        [Fact]
        public void SkippedRowsAreNamed()
        {
            var skipped = Tables.Rows("SEALWORT_EDGES").Where(r => EdgeRows.SkipReason(r) != "")
                                .Select(r => "skipped by .NET: " + r[0] + " (" + EdgeRows.SkipReason(r) + ")").ToList();
            string? log = System.Environment.GetEnvironmentVariable("SEALWORT_SKIP_LOG");
            if (!string.IsNullOrEmpty(log)) File.WriteAllLines(log, skipped);
            Assert.All(skipped, s => Assert.Contains("a number cannot be passed", s));
        }
    }
}
