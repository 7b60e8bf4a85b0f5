#pragma once
// Where a long Shift JIS byte input may be cut so that converting the pieces one by one and joining
// the results gives exactly the result of converting the whole. Used to convert large files in
// pieces of bounded size (kelkel-cli convert).
//
//  - CutRule::kAfterRomanEscape, for conv_JisToSjis: just after the bytes ESC ( B or ESC ( J. Such
//    bytes are always read as a recognised escape sequence (no other sequence can take in an ESC,
//    and the bytes before them cannot join 'B' as a trail byte), the text before them is then
//    converted completely, and Roman mode after them copies text exactly as the mode at the start
//    of a text does.
//  - CutRule::kAfterSingleByte, for conv_KanaRunToSjis and conv_SjisToJis: just after a byte below
//    0x40, which is always a whole single-byte character (it is neither a lead nor a trail byte);
//    both conversions leave no state behind a single-byte character.
//  - CutRule::kNone: the conversion must see the whole text (pairs counted from the start, groups of
//    four, one encoded word, the search for the lower-case prefix).

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

enum class CutRule { kNone, kAfterRomanEscape, kAfterSingleByte };

// The last position p with from < p <= bytes.size() at which `bytes` may be cut under `rule` (the
// first piece is bytes[0, p)), or 0 when there is none. Only cut points whose marker bytes end
// after `from` are found, so a caller that appends to a buffer can search only the new part
// (pass the old size as `from`); the search reads at most three bytes before `from`.
std::size_t last_cut_point(std::string_view bytes, std::size_t from, CutRule rule);

// Takes an input block by block and hands out pieces that end at cut points: converting each
// piece and, at the end, the rest, and joining the results, gives the result of converting the
// whole input. A piece is cut at the last cut point of the bytes so far, so pieces are about a
// block long unless the input has no cut points for a while. Linear in the input: each byte is
// searched once and moved at most once (within its own block).
class PieceCutter {
 public:
  explicit PieceCutter(CutRule rule) : rule_(rule) {}

  // Adds the next block; returns the piece that is complete now (empty when there is none yet).
  // The piece stays valid until the next call.
  std::string_view add(std::string_view block);

  // The rest of the input after the last piece; valid until the next call.
  std::string_view finish();

 private:
  void drop_handed_out();

  CutRule rule_;
  std::string buffer_;
  std::size_t handed_out_ = 0;  // the front of buffer_ returned by the last add()
};

}  // namespace kel
