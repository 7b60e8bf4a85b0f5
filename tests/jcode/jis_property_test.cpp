// Property tests: conv_JisToSjis (and its byte path) against glibc's ISO-2022-JP decoder (iconv(3))
// on random JIS text of JIS X 0208 rows 1-84, in plain and quoted-printable form, the byte path
// against the characters' path, and the round trip through conv_SjisToJis. Fixed seeds keep them deterministic.

#include <iconv.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode_test_util.h"

namespace kel {
namespace {

using test::dump;

std::string jis_bytes_to_sjis(std::string_view bytes) {
  std::string out;
  append_JisToSjisBytes(out, bytes);
  return out;
}

// ISO-2022-JP bytes to CP932 bytes through glibc; nothing when iconv rejects the input.
class IsoToCp932 {
 public:
  IsoToCp932() : cd_(iconv_open("CP932", "ISO-2022-JP")) {}
  ~IsoToCp932() {
    if (ok()) iconv_close(cd_);
  }
  IsoToCp932(const IsoToCp932&) = delete;
  IsoToCp932& operator=(const IsoToCp932&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> operator()(const std::string& in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial (ASCII) state
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string kanji_pair(int j1, int j2) { return {static_cast<char>(j1), static_cast<char>(j2)}; }

// The JIS X 0208 pairs of rows 1-84 that glibc knows.
const std::vector<std::string>& known_pairs() {
  static const std::vector<std::string> pairs = [] {
    IsoToCp932 iconv_to_cp932;
    std::vector<std::string> out;
    for (int row = 1; row <= 84; ++row) {
      for (int cell = 1; cell <= 94; ++cell) {
        const std::string pair = kanji_pair(row + 0x20, cell + 0x20);
        if (iconv_to_cp932("\x1B$B" + pair + "\x1B(B")) out.push_back(pair);
      }
    }
    return out;
  }();
  return pairs;
}

// One random mail-like text as the same content in two forms: plain ISO-2022-JP, and the
// quoted-printable form ("=1B" for ESC, "=3D" for "=" in kanji runs, soft line breaks inside escape
// sequences and between pairs where the conversion understands them).
struct JisSample {
  std::string plain;
  std::string quoted;
};

JisSample random_sample(std::mt19937& rng) {
  static const std::string ascii =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#$%&'()*+,-./:;<>?@[]^_`{|}";
  const auto& pairs = known_pairs();
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const auto soft_break = [&](std::string& out) {
    if (chance(15)) out += "=\r\n";
  };

  JisSample s;
  const int segments = 1 + static_cast<int>(pick(12));
  for (int k = 0; k < segments; ++k) {
    // Roman text (no "=", and nothing that JIS Roman reads differently from ASCII).
    const std::size_t ascii_len = pick(12);
    for (std::size_t i = 0; i < ascii_len; ++i) {
      const std::string c = chance(8) ? std::string("\r\n") : std::string(1, ascii[pick(ascii.size())]);
      s.plain += c;
      s.quoted += c;
    }
    // A kanji run.
    const bool at_sign = chance(20);
    s.plain += at_sign ? "\x1B$@" : "\x1B$B";
    s.quoted += "=1B$";
    soft_break(s.quoted);
    s.quoted += at_sign ? "@" : "B";
    const std::size_t run_len = 1 + pick(10);
    for (std::size_t i = 0; i < run_len; ++i) {
      std::string pair = pairs[pick(pairs.size())];
      // The conversion reads "=3D" only once per pair, so a pair of two "=" bytes cannot be
      // written in quoted-printable form; a soft line break is understood only in a pair without
      // "=" bytes.
      if (pair == "==") pair = "0!";
      s.plain += pair;
      // At most one soft line break per pair: after one before the first byte, the second byte is
      // not looked at again.
      const bool has_equals = pair[0] == '=' || pair[1] == '=';
      if (has_equals) {
        for (char b : pair) s.quoted += b == '=' ? std::string("=3D") : std::string(1, b);
      } else if (chance(50)) {
        soft_break(s.quoted);
        s.quoted += pair;
      } else {
        s.quoted += pair[0];
        soft_break(s.quoted);
        s.quoted += pair[1];
      }
    }
    const bool roman_j = chance(30);
    s.plain += roman_j ? "\x1B(J" : "\x1B(B";
    soft_break(s.quoted);
    s.quoted += "=1B(";
    soft_break(s.quoted);
    s.quoted += roman_j ? "J" : "B";
  }
  s.plain += "\r\n";
  s.quoted += "\r\n";
  return s;
}

TEST(JisProperty, GlibcKnowsTheCommonRows) {
  // Rows 1-8 and 16-84 of JIS X 0208 hold 6,879 characters.
  EXPECT_EQ(known_pairs().size(), 6879u);
}

TEST(JisProperty, ConvJisToSjisAgreesWithGlibcOnPlainAndQuotedPrintableText) {
  IsoToCp932 iconv_to_cp932;
  ASSERT_TRUE(iconv_to_cp932.ok());
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const JisSample s = random_sample(rng);
    const std::optional<std::string> expected = iconv_to_cp932(s.plain);
    ASSERT_TRUE(expected.has_value()) << dump(s.plain);
    ASSERT_EQ(dump(cp932::encode(conv_JisToSjis(cp932::decode(s.plain)))), dump(*expected)) << dump(s.plain);
    ASSERT_EQ(dump(cp932::encode(conv_JisToSjis(cp932::decode(s.quoted)))), dump(*expected)) << dump(s.quoted);
    ASSERT_EQ(dump(jis_bytes_to_sjis(s.plain)), dump(*expected)) << dump(s.plain);
    ASSERT_EQ(dump(jis_bytes_to_sjis(s.quoted)), dump(*expected)) << dump(s.quoted);
  }
}

// The byte path (append_JisToSjisBytes) against the characters' path on random 7-bit text made of
// escape sequences (whole, cut short or broken by a soft line break), quoted-printable artefacts,
// line breaks and random bytes, in lengths that end blocks of sixteen bytes anywhere; bytes above
// 0x7F now and then send the input through the characters instead.
TEST(JisProperty, BytePathGivesTheBytesOfTheCharacterPath) {
  static const char* const kTokens[] = {"\x1B$B", "\x1B$@",      "\x1B(B", "\x1B(J", "\x1B(I", "=1B$B", "=1B(B",
                                        "=1B(I",  "\x1B$=\r\nB", "=1B$",   "\x1B",   "=",      "=\r\n", "=3D",
                                        "\r\n",   "\r",          "\n",     "0!",     "$"};
  std::mt19937 rng(2026);
  for (int round = 0; round < 20000; ++round) {
    std::string in;
    const std::size_t len = rng() % 100;
    const unsigned tokens = 1 + round % 4;  // in sixteenths: long runs in some texts, short in others
    while (in.size() < len) {
      const unsigned pick = rng() % 16;
      if (pick < tokens) {
        in += kTokens[rng() % std::size(kTokens)];
      } else if (pick < 15 || round % 10 != 1) {
        in.push_back(static_cast<char>(rng() % 0x80));
      } else {
        in.push_back(static_cast<char>(0x80 + rng() % 0x80));
      }
    }
    std::string out = "x";
    append_JisToSjisBytes(out, in);
    std::string want = "x";
    want += cp932::encode(conv_JisToSjis(cp932::decode(in)));
    ASSERT_EQ(dump(out), dump(want)) << dump(in);
  }
}

TEST(JisProperty, EveryPairOfRows1To84AgreesWithGlibc) {
  IsoToCp932 iconv_to_cp932;
  std::string all = "\x1B$B";
  for (const std::string& pair : known_pairs()) all += pair;
  all += "\x1B(B";
  const std::optional<std::string> expected = iconv_to_cp932(all);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(cp932::encode(conv_JisToSjis(cp932::decode(all))), *expected);
  EXPECT_EQ(jis_bytes_to_sjis(all), *expected);
}

// Every 7-bit pair, whatever the code it gives (NEC and IBM duplicates, unassigned codes, the
// substitute), in a run on its own and between two plain pairs.
TEST(JisProperty, BytePathAgreesOnEvery7BitPair) {
  for (int j1 = 0; j1 < 128; ++j1) {
    for (int j2 = 0; j2 < 128; ++j2) {
      for (const std::string& in :
           {"\x1B$B" + kanji_pair(j1, j2) + "\x1B(B", "\x1B$B0!0!0!0!" + kanji_pair(j1, j2) + "0!0!0!0!0!\x1B(B"}) {
        ASSERT_EQ(dump(jis_bytes_to_sjis(in)), dump(cp932::encode(conv_JisToSjis(cp932::decode(in))))) << dump(in);
      }
    }
  }
}

TEST(JisProperty, SjisToJisAndBackGivesTheTextBack) {
  int compared = 0;
  // Every character that Shift JIS encodes in two bytes (assigned or not), and ASCII without ESC.
  std::vector<char16_t> double_byte;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::u16string c = cp932::decode(kanji_pair(lead, trail));
      if (c.size() == 1) double_byte.push_back(c[0]);
    }
  }
  ASSERT_GT(double_byte.size(), 10000u);
  std::mt19937 rng(77);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    const std::size_t len = rng() % 60;
    for (std::size_t i = 0; i < len; ++i) {
      if (rng() % 3 == 0) {
        char16_t c = static_cast<char16_t>(rng() % 0x80);
        if (c == 0x1B) c = u'\r';
        text.push_back(c);
      } else {
        text.push_back(double_byte[rng() % double_byte.size()]);
      }
    }
    const std::u16string jis = conv_SjisToJis(text);
    // Kanji whose JIS bytes spell "=3D" or "=1B" are read back as quoted-printable (see the table
    // test RoundTripStopsAtJisBytesThatSpellQuotedPrintable).
    if (jis.find(u"=3D") != std::u16string::npos || jis.find(u"=1B") != std::u16string::npos) continue;
    ASSERT_EQ(conv_JisToSjis(jis), text) << dump(text);
    ++compared;
  }
  EXPECT_GT(compared, 1900);
}

}  // namespace
}  // namespace kel
