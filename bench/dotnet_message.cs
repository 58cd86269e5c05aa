// One large message through the C# wrapper: `mono dotnet_message.exe
// encrypt|decrypt MIB`, timed as a whole process (/usr/bin/time) against another
// build of the wrapper.  Decrypt encrypts once first, so time it against
// encrypt alone to see its share.
using System;
using Sealwort;

static class DotnetMessage
{
    static int Main(string[] args)
    {
        string message = new string('a', int.Parse(args[1]) << 20);
        string ciphertext = Cipher.EncryptMessageUtf8("password", message);
        if (args[0] == "decrypt" && Cipher.DecryptMessageUtf8("password", ciphertext).Length != message.Length) return 1;
        return 0;
    }
}
