// Fuzz target for the JIS / Shift JIS conversions. The first byte chooses the conversion; the rest
// is taken as Shift JIS bytes. Short inputs are compared with the step-by-step versions in
// jcode_reference.h; every input checks the length bounds and round trips that always hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jcode/conversion_cuts.h"
#include "jcode/cp932.h"
#include "jcode/jis_conversion.h"
#include "jcode_reference.h"

namespace {

constexpr std::size_t kReferenceLimit = 2048;  // the reference versions are slow on long texts

void require(bool ok) {
  if (!ok) std::abort();
}

bool is_half_width_kana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

std::string convert_bytes(std::u16string (*convert)(std::u16string_view), std::string_view bytes) {
  return kel::cp932::encode(convert(kel::cp932::decode(bytes)));
}

// Fed to a PieceCutter in blocks of `block` bytes, the pieces convert like the whole.
void check_pieces(std::string_view bytes, std::size_t block, kel::CutRule rule,
                  std::u16string (*convert)(std::u16string_view)) {
  kel::PieceCutter cutter(rule);
  std::string joined;
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    joined += convert_bytes(convert, cutter.add(bytes.substr(at, block)));
  }
  joined += convert_bytes(convert, cutter.finish());
  require(joined == convert_bytes(convert, bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text = kel::cp932::decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const bool compare = text.size() <= kReferenceLimit;
  switch (data[0] % 6) {
    case 0: {
      const std::u16string out = kel::conv_JisToSjis(text);
      require(out.size() <= text.size() + 2);
      if (compare) require(out == kel::reference::jis_to_sjis(text));
      std::u16string appended = u"x";
      kel::append_JisToSjis(appended, text);
      require(appended == u"x" + out);
      // Bytes straight to bytes: the input as it is (through the characters when it has bytes above
      // 0x7F) and cut to 7 bits (on the bytes).
      const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
      std::string bytes_out;
      kel::append_JisToSjisBytes(bytes_out, raw);
      require(bytes_out == kel::cp932::encode(out));
      std::string seven_bit(raw);
      for (char& b : seven_bit) b = static_cast<char>(b & 0x7F);
      bytes_out.clear();
      kel::append_JisToSjisBytes(bytes_out, seven_bit);
      require(bytes_out == convert_bytes(kel::conv_JisToSjis, seven_bit));
      break;
    }
    case 1: {
      const std::u16string out = kel::conv_JisRunToSjis(text);
      require(out.size() <= text.size() + 2);
      if (compare) require(out == kel::reference::jis_run(text));
      break;
    }
    case 2: {
      const std::u16string out = kel::conv_KanaRunToSjis(text);
      require(out.size() <= text.size());
      require(out == kel::reference::kana_run(text));
      break;
    }
    case 3: {
      const std::u16string jis = kel::conv_SjisToJis(text);
      for (char16_t c : jis) require(!kel::cp932::is_double_byte(c));
      // Back again when nothing in the text can read as an escape sequence or a kana byte.
      bool plain = true;
      for (char16_t c : text) plain = plain && c != 0x1B && c != u'=' && !is_half_width_kana(c);
      // (Kanji whose JIS bytes spell "=3D" or "=1B" are read back as quoted-printable.)
      const bool qp_lookalike = jis.find(u"=3D") != std::u16string::npos || jis.find(u"=1B") != std::u16string::npos;
      if (plain && !qp_lookalike) require(kel::conv_JisToSjis(jis) == text);
      break;
    }
    case 4: {
      // Pieces cut for converting a long input in parts, fed in blocks of 1-16 bytes.
      if (size < 2) break;
      const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
      const std::size_t block = 1 + data[1] % 16;
      check_pieces(bytes, block, kel::CutRule::kAfterRomanEscape, kel::conv_JisToSjis);
      check_pieces(bytes, block, kel::CutRule::kAfterSingleByte, kel::conv_SjisToJis);
      check_pieces(bytes, block, kel::CutRule::kAfterSingleByte, kel::conv_KanaRunToSjis);
      break;
    }
    default: {
      // read_EscapeChars at a position and count taken from the next two characters.
      if (text.size() < 2) break;
      const std::size_t position = text[0] % (text.size() + 2);
      const std::size_t count = text[1] % 8;
      const std::u16string_view rest = std::u16string_view(text).substr(2);
      const kel::EscapeChars got = kel::read_EscapeChars(rest, position, count);
      const kel::EscapeChars want = kel::reference::read_escape(rest, position, count);
      require(got.chars == want.chars && got.skipped == want.skipped);
      require(got.skipped % 3 == 0 && got.chars.size() <= count);
      break;
    }
  }
  return 0;
}
