using System;
using System.Runtime.InteropServices;

namespace Sealwort
{
    /// <summary>The library's functions, over bytes the wrapper made.</summary>
    internal static class NativeMethods
    {
        // .NET takes libsealwort.so or Sealwort.dll from the package's
        // runtimes/<rid>/native/ (or beside the application); Mono and the
        // loader look for libsealwort.so on the library path, Windows for
        // Sealwort.dll whatever the case.
        private const string Library = "sealwort";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_EncryptMessage(byte[] message, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_DecryptMessage(byte[] ciphertext, out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_EncryptMessageWithPassword(byte[] password, byte[] message,
                                                                       out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_DecryptMessageWithPassword(byte[] password, byte[] ciphertext,
                                                                       out IntPtr result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Encrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int Sealwort_AES_Decrypt(byte[] data, int dataLength, byte[] key, int keyLength,
                                                        out IntPtr result, out int resultLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void Sealwort_FreeBuffer(IntPtr buffer);

        [DllImport("kernel32.dll")]
        internal static extern uint GetACP();

        /// <summary>The file the platform's loader looks for.</summary>
        internal static string LibraryFile
        {
            get
            {
                if (Environment.OSVersion.Platform == PlatformID.Win32NT) return "Sealwort.dll";
                return Environment.OSVersion.Platform == PlatformID.MacOSX ? "libsealwort.dylib" : "libsealwort.so";
            }
        }

        // The loader's own message lists every path it tried; this one names
        // the file and where it belongs.
        internal static DllNotFoundException Missing(DllNotFoundException e)
        {
            return new DllNotFoundException(
                "Sealwort's native library " + LibraryFile + " could not be loaded: it belongs in the package's " +
                "runtimes/<rid>/native/ folder, beside the application, or on the library path (" + e.Message + ")",
                e);
        }
    }
}
