// What the DLL's Crypto++ code (cryptlib.o, algparam.o) refers to in
// Crypto++'s public-key half, defined here so that the linker takes none of
// it from the static Crypto++.  Each of those references would pull in
// integer.o, and with it dll.o, asn.o, gf2n.o and the curves: four times
// the code, and static stream objects whose set-up starts winpthreads at
// every load.  Winpthreads takes a thread-local slot and handles that no
// unload gives back, and after about a thousand loads a host process ran
// out of slots and aborted.  The DLL uses no big integer, so asking one
// for an int parameter is a request nothing makes.
#include <cryptopp/algparam.h>
#include <cryptopp/misc.h>

#include <string>
#include <typeinfo>

namespace CryptoPP {

// Crypto++'s exception texts' numbers; the high bit of `base` asks for
// upper-case digits.
template <>
std::string IntToString<word64>(word64 value, unsigned int base) {
  const unsigned int upper = 1u << 31;
  const char letters = (base & upper) != 0 ? 'A' : 'a';
  base &= ~upper;
  if (value == 0) return "0";
  std::string result;
  while (value > 0) {
    const auto digit = static_cast<int>(value % base);
    result.insert(result.begin(), static_cast<char>(digit < 10 ? '0' + digit : letters + digit - 10));
    value /= base;
  }
  return result;
}

bool AssignIntToInteger(const std::type_info &, void *, const void *) { return false; }

// Declared extern by Crypto++, which instantiates them in dll.o.
template class AlgorithmParametersTemplate<int>;
template class AlgorithmParametersTemplate<ConstByteArrayParameter>;

}  // namespace CryptoPP
