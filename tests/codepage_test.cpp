// The conversions under real locales: UTF-8, Latin-1, Latin-9, KOI8-R,
// EUC-JP and TCVN5712-1.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoding/codepage.h"
#include "support/bytes.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

using encoding::Converted;
using encoding::FromUtf8;
using encoding::FromUtf8Bytes;
using encoding::ToUtf8;
using encoding::ToUtf8Bytes;
using CountedForm = Converted (*)(const char *, std::size_t);
using WholeForm = Converted (*)(const char *);

std::string ConvertCounted(CountedForm convert, const std::string &in) {
  return std::string(convert(in.data(), in.size()).view());
}

// The string forms' text, which a zero byte follows, borrowed or not.
std::string ConvertWhole(WholeForm convert, const std::string &in) {
  const Converted out = convert(in.c_str());
  EXPECT_EQ(out.view().data()[out.view().size()], '\0') << in;
  return std::string(out.view());
}

// Invalid UTF-8: one substitute per maximal invalid subsequence (the
// longest prefix of a well-formed sequence), '?' in Latin-1, U+FFFD in
// UTF-8, at the end of the text as in its middle.
const struct {
  std::string in, out;
} kInvalidUtf8[] = {
    {"\xC3\x28", "?("},  // lead byte without its continuation
    {"a\x80"
     "b",
     "a?b"},              // lone continuation byte
    {"x\xE2\x82", "x?"},  // truncated at the end
    {"\xE2\x82"
     "y",
     "?y"},                        // truncated in the middle
    {"\xED\xA0\x80", "???"},       // encoded surrogate
    {"\xC0\xAF", "??"},            // overlong
    {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
    {"abc\xE0\x80", "abc??"},      // E0 takes A0..BF next
    {"abc\xE0\x80"
     "x",
     "abc??x"},
    {"abc\xED\xA0", "abc??"},  // ED takes 80..9F next
    {"abc\xED\xA0"
     "x",
     "abc??x"},
    {"abc\xF4\x90", "abc??"},  // F4 takes 80..8F next
    {"abc\xF4\x90"
     "x",
     "abc??x"},
    {"abc\xF5\x80\x80", "abc???"},  // F5 starts nothing
    {"abc\xF5\x80\x80"
     "x",
     "abc???x"},
    {"abc\xF9\x82", "abc??"},
    {"abc\xF9\x82"
     "x",
     "abc??x"},
    {"abc\xE2\x82", "abc?"},  // a genuine truncation
    {"abc\xE2\x82"
     "x",
     "abc?x"},
};

std::string WithReplacementCharacters(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '?' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  return out;
}

const char *const kLocales[] = {"en_US.UTF-8", "en_US.ISO-8859-1", "ru_RU.KOI8-R", "C"};

TEST(Codepage, AsciiIsTheSameBytesEverywhere) {
  std::string ascii;
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  for (const char *name : kLocales) {
    SEALWORT_USE_LOCALE(name);
    EXPECT_EQ(ConvertCounted(ToUtf8Bytes, ascii), ascii) << name;
    EXPECT_EQ(ConvertCounted(FromUtf8Bytes, ascii), ascii) << name;
    EXPECT_EQ(ConvertWhole(ToUtf8, ascii), ascii) << name;
    EXPECT_EQ(ConvertWhole(FromUtf8, ascii), ascii) << name;
    EXPECT_EQ(ConvertWhole(ToUtf8, ""), "") << name;
    EXPECT_EQ(ConvertWhole(FromUtf8, ""), "") << name;
  }
}

TEST(Codepage, CountedFormsConvertExactlyTheirCount) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  EXPECT_EQ(ToUtf8Bytes(nullptr, 0).view().size(), 0u);
  EXPECT_EQ(FromUtf8Bytes("", 0).view().size(), 0u);
  // Zero bytes are characters like any other; nothing is appended.
  const std::string withZeros("a\0\xFC\0", 4);
  EXPECT_EQ(ConvertCounted(ToUtf8Bytes, withZeros), std::string("a\0\xC3\xBC\0", 5));
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, std::string("a\0\xC3\xBC\0", 5)), withZeros);
}

TEST(Codepage, ValidUtf8InAUtf8LocaleIsUsedAsItIs) {
  SEALWORT_USE_LOCALE("en_US.UTF-8");
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x98\x80";
  for (CountedForm convert : {ToUtf8Bytes, FromUtf8Bytes}) {
    const Converted out = convert(text.data(), text.size());
    EXPECT_FALSE(out.owns());
    EXPECT_EQ(out.view(), text);
  }
}

TEST(Codepage, Latin1RoundTripsAndSubstitutes) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::string latin1 = "\x47\x72\xFC\xDF\x65";  // "Grüße"
  const std::string utf8 = "\x47\x72\xC3\xBC\xC3\x9F\x65";
  EXPECT_EQ(Hex(AsBytes(ConvertCounted(ToUtf8Bytes, latin1))), Hex(AsBytes(utf8)));
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, utf8), latin1);
  EXPECT_EQ(ConvertWhole(ToUtf8, latin1), utf8);
  EXPECT_EQ(ConvertWhole(FromUtf8, utf8), latin1);
  // Every Latin-1 character survives the round trip.
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, ConvertCounted(ToUtf8Bytes, all)), all);

  // "€" is not in Latin-1: transliterated, never a failure.
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes,
                           "price \xE2\x82\xAC"
                           "5"),
            "price EUR5");
  // A combining mark is transliterated to nothing; alone it must still
  // convert to something (found by fuzzing).
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "\xD7\x82"), "?");
  EXPECT_EQ(ConvertWhole(FromUtf8, "\xD7\x82\xD7\x82"), "??");
  for (const auto &c : kInvalidUtf8) {
    EXPECT_EQ(ConvertCounted(FromUtf8Bytes, c.in), c.out) << Hex(AsBytes(c.in));
    EXPECT_EQ(ConvertWhole(FromUtf8, c.in), c.out) << Hex(AsBytes(c.in));
  }
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// One character alone through iconv: its bytes, or "" where iconv
// refuses it or gives nothing for it.
std::string IconvAlone(iconv_t cd, const std::string &utf8) {
  char out[64];
  char *in = const_cast<char *>(utf8.data()), *o = out;
  std::size_t inLeft = utf8.size(), outLeft = sizeof out;
  const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<std::size_t>(-1);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return ok ? std::string(out, static_cast<std::size_t>(o - out)) : std::string();
}

// What one character alone becomes: as iconv gives it where the character
// set has it, else its transliteration, else one '?' per UTF-16 unit.
class AloneReference {
 public:
  explicit AloneReference(const char *charset)
      : strict_(iconv_open(charset, "UTF-8")),
        translit_(iconv_open((std::string(charset) + "//TRANSLIT").c_str(), "UTF-8")) {}
  AloneReference(const AloneReference &) = delete;
  AloneReference &operator=(const AloneReference &) = delete;
  ~AloneReference() {
    if (ok()) {
      iconv_close(strict_);
      iconv_close(translit_);
    }
  }
  bool ok() const {
    return strict_ != reinterpret_cast<iconv_t>(-1) && translit_ != reinterpret_cast<iconv_t>(-1);
  }
  std::string operator()(char32_t c) const {
    std::string want = IconvAlone(strict_, Utf8Of(c));
    if (want.empty() && c < 0x10000) want = IconvAlone(translit_, Utf8Of(c));
    if (want.empty()) want = c < 0x10000 ? "?" : "??";
    return want;
  }

 private:
  iconv_t strict_, translit_;
};

// Every BMP character and a sample beyond it, each between two letters in
// one text: each comes out as iconv gives it alone where the character set
// has it, else as its transliteration, else as one '?' per UTF-16 unit;
// none is dropped, wherever it stands.
TEST(Codepage, NoCharacterIsLostBetweenLetters) {
  const struct {
    const char *locale, *charset;
  } sets[] = {{"de_DE.ISO-8859-15", "ISO-8859-15"},
              {"ru_RU.KOI8-R", "KOI8-R"},
              {"ja_JP.EUC-JP", "EUC-JP"}};
  std::vector<char32_t> characters;
  for (char32_t c = 0x80; c < 0x10000; ++c)
    if (c < 0xD800 || c >= 0xE000) characters.push_back(c);
  for (char32_t c = 0x10000; c < 0x110000; c += 0x3F1) characters.push_back(c);
  for (char32_t c = 0xE0000; c < 0xE0080; ++c) characters.push_back(c);  // TAG characters
  characters.push_back(0x10FFFF);
  std::string text;
  for (const char32_t c : characters) text += "a" + Utf8Of(c) + "z\x1F";
  for (const auto &set : sets) {
    SEALWORT_USE_LOCALE(set.locale);
    const AloneReference alone(set.charset);
    ASSERT_TRUE(alone.ok()) << set.charset;
    const std::string out = ConvertCounted(FromUtf8Bytes, text);
    std::size_t at = 0, lost = 0, wrong = 0;
    for (const char32_t c : characters) {
      const std::size_t end = out.find('\x1F', at);
      ASSERT_NE(end, std::string::npos) << set.charset << ": the text ends before U+" << std::hex
                                        << static_cast<unsigned>(c);
      const std::string piece = out.substr(at, end - at);
      at = end + 1;
      const std::string want = alone(c);
      lost += piece.size() <= 2;
      if (piece != "a" + want + "z" && ++wrong <= 5)
        ADD_FAILURE() << set.charset << " U+" << std::hex << static_cast<unsigned>(c) << ": "
                      << Hex(AsBytes(piece)) << ", not " << Hex(AsBytes("a" + want + "z"));
    }
    EXPECT_EQ(at, out.size()) << set.charset;
    EXPECT_EQ(lost, 0u) << set.charset;
    EXPECT_EQ(wrong, 0u) << set.charset;
  }
}

// Random texts of characters the character set has and lacks, met again
// and again, ill-formed pieces, characters beyond the BMP and TAG
// characters, long enough that iconv takes them in many pieces: the
// conversion is the characters' own conversions alone, in a row.
TEST(Codepage, RandomTextsConvertAsTheirCharactersAlone) {
  const struct {
    const char *locale, *charset;
  } sets[] = {{"de_DE.ISO-8859-15", "ISO-8859-15"},
              {"ru_RU.KOI8-R", "KOI8-R"},
              {"ja_JP.EUC-JP", "EUC-JP"},
              {"zh_CN.GB18030", "GB18030"}};
  // Characters to draw from: ASCII, Latin, Cyrillic, kana, CJK, marks,
  // spaces of no width, beyond the BMP, TAG characters.
  const char32_t pool[] = {'a',    ' ',    '~',    0xE9,    0x20AC,  0x0160,  0x0416,
                           0x0451, 0x3042, 0x30FB, 0x65E5,  0x8A9E,  0x9F98,  0x0301,
                           0x200B, 0xFEFF, 0x02B1, 0xFFFD,  0x1F600, 0x20000, 0xE0041,
                           0xE007F, 0x2500, 0xAC00, 0x0E01, 0x00A0, 0x2028,  0xFB01};
  // Ill-formed pieces, each with the number of U+FFFD it stands for; those
  // that a continuation byte could complete end in a letter.
  const struct {
    std::string bytes;
    int replacements;
    std::string after;
  } broken[] = {{"\x80", 1, ""},         {"\xFF", 1, ""},          {"\xC0\xAF", 2, ""},
                {"\xED\xA0\x80", 3, ""}, {"\xE2\x82", 1, "q"},    {"\xF0\x9F\x98", 1, "q"},
                {"\xF3\xA0\x81", 1, "q"}, {"\xF4\x90\x80\x80", 4, ""}};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (const auto &set : sets) {
    SEALWORT_USE_LOCALE(set.locale);
    const AloneReference alone(set.charset);
    ASSERT_TRUE(alone.ok()) << set.charset;
    std::vector<std::string> of(sizeof pool / sizeof pool[0]);
    for (std::size_t i = 0; i < of.size(); ++i) of[i] = alone(pool[i]);
    const std::string replacement = alone(0xFFFD);
    for (int round = 0; round < 40; ++round) {
      std::string text, want;
      const std::uint32_t length = 1 + next(round < 30 ? 200 : 20000);
      for (std::uint32_t i = 0; i < length; ++i) {
        if (next(16) == 0) {
          const auto &piece = broken[next(sizeof broken / sizeof broken[0])];
          text += piece.bytes + piece.after;
          for (int k = 0; k < piece.replacements; ++k) want += replacement;
          want += piece.after;
          continue;
        }
        const std::size_t k = next(static_cast<std::uint32_t>(of.size()));
        text += Utf8Of(pool[k]);
        want += of[k];
      }
      const std::string got = ConvertCounted(FromUtf8Bytes, text);
      if (got != want) {
        std::size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        ADD_FAILURE() << set.charset << " round " << round << ": " << got.size() << " bytes, not "
                      << want.size() << "; first difference at byte " << at;
      }
    }
  }
}

// A character that transliterates to nothing, or that glibc's iconv would
// drop unasked (a TAG character), is one '?' per UTF-16 unit alone, at
// either end and between others.
TEST(Codepage, CharactersWithoutASubstituteAreOneQuestionMarkWhereverTheyStand) {
  SEALWORT_USE_LOCALE("de_DE.ISO-8859-15");
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xCC\x81z", "a?z"},                 // U+0301, a combining mark
      {"\xCC\x81z", "?z"},                   // at the start
      {"a\xCC\x81", "a?"},                   // at the end
      {"a\xE2\x80\x8B\xEF\xBB\xBFz", "a??z"},  // U+200B, U+FEFF
      {"a\xCA\xB1z", "a?z"},                 // U+02B1
      {"a\xF3\xA0\x81\x81z", "a??z"},        // U+E0041, TAG LATIN CAPITAL A
      {"\xF3\xA0\x80\x81", "??"},
      {"\xF3\xA0\x81\x81\xF3\xA0\x81\x81", "????"},
      {"a\xF3\xA0\x81z", "a?z"},             // a TAG character cut short
      {"\xE2\x82\xAC\xE6\x97\xA5\xE6\x97\xA5\xCC\x81\xE6\x97\xA5x\xE6\x97\xA5", "\xA4????x?"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ConvertCounted(FromUtf8Bytes, c.in), c.out) << Hex(AsBytes(c.in));
    EXPECT_EQ(ConvertWhole(FromUtf8, c.in), c.out) << Hex(AsBytes(c.in));
  }
}

// iconv is given a long text in pieces; a character that a piece's end
// cuts is still converted whole, as one the character set has.
TEST(Codepage, ACharacterAcrossThePiecesOfALongTextIsConvertedWhole) {
  SEALWORT_USE_LOCALE("zh_CN.GB18030");
  for (const std::string &start : {std::string("a"), std::string("ab\xFF"), std::string("\xCC\x81")}) {
    std::string text = start, want = ConvertCounted(FromUtf8Bytes, start);
    for (int i = 0; i < 20000; ++i) {
      text += "\xF0\x9F\x98\x80";  // U+1F600
      want += "\x94\x39\xFC\x36";
      if (i % 1000 == 999) {
        text += "x\xE6\x97\xA5";  // U+65E5
        want += "x\xC8\xD5";
      }
    }
    EXPECT_EQ(ConvertCounted(FromUtf8Bytes, text), want) << Hex(AsBytes(start));
  }
  // A TAG character that the character set has is its own.
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "a\xF3\xA0\x81\x81z"), "a\xD3\x36\x9C\x33z");
}

TEST(Codepage, InvalidUtf8BecomesReplacementCharactersInUtf8Locales) {
  SEALWORT_USE_LOCALE("en_US.UTF-8");
  for (const auto &c : kInvalidUtf8) {
    const std::string want = WithReplacementCharacters(c.out);
    EXPECT_EQ(ConvertCounted(ToUtf8Bytes, c.in), want) << Hex(AsBytes(c.in));
    EXPECT_EQ(ConvertCounted(FromUtf8Bytes, c.in), want) << Hex(AsBytes(c.in));
    EXPECT_EQ(ConvertWhole(ToUtf8, c.in), want) << Hex(AsBytes(c.in));
  }
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "\xF0\x9F\x98\x80"),
            "\xF0\x9F\x98\x80");  // beyond the BMP
}

TEST(Codepage, Koi8rIsTheLocalCodePageUnderItsLocale) {
  SEALWORT_USE_LOCALE("ru_RU.KOI8-R");
  const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";  // "Привет"
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  EXPECT_EQ(ConvertCounted(ToUtf8Bytes, koi8), utf8);
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, utf8), koi8);
  // Latin-1 letters are not in KOI8-R: iconv's transliteration.
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "\xC3\xBC"), "u");
}

// TCVN5712-1's converter keeps a letter back until it sees whether a
// combining mark follows; only the final call gives it up.
TEST(Codepage, AConverterThatHoldsALetterBackGivesItUpAtTheEnd) {
  SEALWORT_USE_LOCALE("vi_VN.TCVN5712-1");
  EXPECT_EQ(ConvertCounted(ToUtf8Bytes, "AB"), "AB");
  EXPECT_EQ(ConvertWhole(ToUtf8, "AB"), "AB");
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "AB"), "AB");
  EXPECT_EQ(ConvertCounted(ToUtf8Bytes, "Vi\xD6t"), "Vi\xE1\xBB\x87t");  // "Việt"
}

TEST(Codepage, TheCLocaleIsTakenAsUtf8) {
  SEALWORT_USE_LOCALE("C");
  EXPECT_EQ(ConvertCounted(ToUtf8Bytes,
                           "Gr\xC3\xBC\xC3\x9F"
                           "e"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(ConvertCounted(FromUtf8Bytes, "\xE2\x82\xAC"), "\xE2\x82\xAC");
}

TEST(Codepage, EachThreadConvertsWithItsOwnLocale) {
  const struct {
    const char *locale;
    std::string local;
  } cases[] = {{"en_US.ISO-8859-1", "\xFC"}, {"ru_RU.KOI8-R", "u"}, {"en_US.UTF-8", "\xC3\xBC"}};
  std::vector<std::thread> threads;
  std::vector<std::string> results(3 * 8);
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&, round, i] {
        LocaleScope scope(cases[i].locale);
        std::string last;
        for (int k = 0; k < 200 && scope.ok(); ++k)
          last = ConvertCounted(FromUtf8Bytes, "\xC3\xBC");
        results[static_cast<std::size_t>(round * 3 + i)] = scope.ok() ? last : "<no locale>";
      });
    }
  }
  for (auto &thread : threads) thread.join();
  for (int round = 0; round < 8; ++round)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(results[static_cast<std::size_t>(round * 3 + i)], cases[i].local)
          << cases[i].locale;
    }
}

}  // namespace
}  // namespace sealwort::test
