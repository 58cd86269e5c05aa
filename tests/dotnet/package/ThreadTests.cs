using System;
using System.Linq;
using System.Text;
using System.Threading.Tasks;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>One MessageCipher and one AesCipher shared by threads at once, as the README allows.</summary>
    public class ThreadTests
    {
        [Fact]
        public void SharedInstancesGiveEachThreadItsOwnAnswers()
        {
            var cipher = new MessageCipher("password");
            var aes = new AesCipher("key");
            int[] wrong = new int[8];
            Parallel.For(0, wrong.Length, new ParallelOptions { MaxDegreeOfParallelism = wrong.Length }, t =>
            {
                for (int i = 0; i < 2000; ++i)
                {
                    string message = "thread " + t + " message " + i;
                    if (cipher.Decrypt(cipher.Encrypt(message)) != message) ++wrong[t];
                    if (aes.DecryptText(aes.EncryptText(message)) != message) ++wrong[t];
                    if (i % 100 == 0 && cipher.Encrypt("Hello, world") != "+ipoYT4heZQnB5moMg==") ++wrong[t];
                }
            });
            Assert.Equal(0, wrong.Sum());
        }
    }
}
