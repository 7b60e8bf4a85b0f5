// Fuzz target for Base64 and the encoded words. The first byte chooses the operation; the rest is
// taken as Shift JIS bytes. Short inputs are compared with the step-by-step versions in
// jcode_reference.h.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jcode/cp932.h"
#include "jcode/mime_decoding.h"
#include "jcode_reference.h"

namespace {

constexpr std::size_t kReferenceLimit = 2048;

void require(bool ok) {
  if (!ok) std::abort();
}

// make_EncodedWord as the steps go: groups of eight calls of next_Base64Char.
std::u16string step_by_step_word(std::u16string_view text) {
  const std::u16string jis = kel::conv_SjisToJis(text);
  kel::Base64Encoder encoder;
  std::size_t position = 1;
  std::u16string out = u"=?iso-2022-jp?B?";
  for (;;) {
    const std::u16string first = encoder.next_Base64Char(jis, jis.size(), position);
    if (first.empty()) break;
    out += first;
    for (int k = 0; k < 7; ++k) out += encoder.next_Base64Char(jis, jis.size(), position);
  }
  require(encoder.base64Phase() == 0);
  return out + u"?=";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::u16string text = kel::cp932::decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const bool compare = text.size() <= kReferenceLimit;
  switch (data[0] % 3) {
    case 0: {
      const std::u16string out = kel::decode_Base64(text);
      require(out.size() <= text.size() / 4 * 3);
      require(out == kel::reference::base64_decode(text));
      break;
    }
    case 1: {
      const std::u16string word = kel::make_EncodedWord(text);
      require(word.find(u"\r") == std::u16string::npos && word.find(u"\n") == std::u16string::npos);
      require(word.size() >= 18 && (word.size() - 18) % 4 == 0);
      if (compare) require(word == step_by_step_word(text));
      // Back again when nothing in the text can read as an escape sequence (zero bytes are
      // dropped by the decoder).
      bool plain = true;
      for (char16_t c : text) plain = plain && c != 0x1B && c != u'=' && c != 0;
      // (Kanji whose JIS bytes spell "=3D" or "=1B" are read back as quoted-printable.)
      const std::u16string jis = kel::conv_SjisToJis(text);
      const bool qp_lookalike = jis.find(u"=3D") != std::u16string::npos || jis.find(u"=1B") != std::u16string::npos;
      if (plain && !qp_lookalike) require(kel::decode_EncodedWords(word) == text);
      break;
    }
    default: {
      const std::u16string out = kel::decode_EncodedWords(text);
      if (compare) require(out == kel::reference::decode_words(text));
      break;
    }
  }
  return 0;
}
