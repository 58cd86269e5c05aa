using System;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Loader;
using Xunit;

namespace Sealwort.PackageTests
{
    /// <summary>Where the library comes from, and what a host sees where it is missing.</summary>
    public class LoadingTests
    {
        [Fact]
        public void TheLibraryIsThePackages()
        {
            Assert.Equal("+ipoYT4heZQnB5moMg==", new MessageCipher("password").Encrypt("Hello, world"));
            if (!RuntimeInformation.IsOSPlatform(OSPlatform.Linux)) return;
            string[] mapped = File.ReadAllLines("/proc/self/maps").Where(l => l.Contains("libsealwort"))
                                  .Select(l => l.Substring(l.IndexOf('/'))).Distinct().ToArray();
            string want = Path.Combine(AppContext.BaseDirectory, "runtimes", "linux-x64", "native", "libsealwort.so");
            Assert.Equal(new[] { want }, mapped);
        }

        // The same assembly once more in a context whose loader finds no
        // library, as a host without runtimes/ would.
        private sealed class NoLibrary : AssemblyLoadContext
        {
            private readonly string missing;

            public NoLibrary(string missing) : base(isCollectible: true)
            {
                this.missing = missing;
            }

            protected override IntPtr LoadUnmanagedDll(string unmanagedDllName)
            {
                return LoadUnmanagedDllFromPath(missing);
            }
        }

        [Fact]
        public void AMissingLibraryIsOneExceptionNamingTheFile()
        {
            var context = new NoLibrary(Path.Combine(Path.GetTempPath(), "sealwort-absent", "libsealwort.so"));
            try
            {
                Assembly wrapper = context.LoadFromAssemblyPath(typeof(MessageCipher).Assembly.Location);
                object cipher = Activator.CreateInstance(wrapper.GetType("Sealwort.MessageCipher")!, "password")!;
                MethodInfo encrypt = cipher.GetType().GetMethod("Encrypt", new[] { typeof(string) })!;
                var e = Assert.Throws<TargetInvocationException>(() => encrypt.Invoke(cipher, new object[] { "Hello" }));
                var missing = Assert.IsType<DllNotFoundException>(e.InnerException);
                string file = RuntimeInformation.IsOSPlatform(OSPlatform.Windows) ? "Sealwort.dll" : "libsealwort.so";
                Assert.StartsWith("Sealwort's native library " + file + " could not be loaded", missing.Message);
            }
            finally
            {
                context.Unload();
            }
        }
    }
}
