using System;
using System.Runtime.InteropServices;

namespace Sealwort
{
    /// <summary>
    /// One library call and its result: the result read with one block copy
    /// and handed back to Sealwort_FreeBuffer in every case.
    /// </summary>
    internal static class Native
    {
        internal delegate int TextCall(out IntPtr result);
        internal delegate int BytesCall(out IntPtr result, out int length);

        /// <summary>The failure of a call whose refusals were all checked before it: a 0 there is memory.</summary>
        internal static SealwortException OutOfMemory()
        {
            return new SealwortException(SealwortError.OutOfMemory, "the library ran out of memory");
        }

        /// <summary>The bytes of a text result up to its zero; <paramref name="failure"/> where the library returned 0.</summary>
        internal static byte[] Text(TextCall call, Func<SealwortException> failure)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                int status;
                try
                {
                    status = call(out result);
                }
                catch (DllNotFoundException e)
                {
                    throw NativeMethods.Missing(e);
                }
                if (status != 1 || result == IntPtr.Zero) throw failure();
                return Terminated(result);
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
        }

        /// <summary>A byte result; <paramref name="failure"/> where the library returned 0.</summary>
        internal static byte[] Bytes(BytesCall call, Func<SealwortException> failure)
        {
            IntPtr result = IntPtr.Zero;
            try
            {
                int length, status;
                try
                {
                    status = call(out result, out length);
                }
                catch (DllNotFoundException e)
                {
                    throw NativeMethods.Missing(e);
                }
                if (status != 1) throw failure();
                byte[] bytes = new byte[length];
                if (length > 0) Marshal.Copy(result, bytes, 0, length);
                return bytes;
            }
            finally
            {
                if (result != IntPtr.Zero) NativeMethods.Sealwort_FreeBuffer(result);
            }
        }

        private static unsafe byte[] Terminated(IntPtr text)
        {
#if NET
            return System.Runtime.InteropServices.MemoryMarshal.CreateReadOnlySpanFromNullTerminated((byte*)text).ToArray();
#else
            byte* p = (byte*)text;
            int length = 0;
            while (p[length] != 0) ++length;
            byte[] bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return bytes;
#endif
        }
    }
}
