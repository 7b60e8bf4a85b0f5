#include "jcode/conversion_cuts.h"

#include <cstring>

namespace kel {

std::size_t last_cut_point(std::string_view bytes, std::size_t from, CutRule rule) {
  const std::size_t n = bytes.size();
  const char* data = bytes.data();
  switch (rule) {
    case CutRule::kNone:
      return 0;
    case CutRule::kAfterSingleByte:
      for (std::size_t p = n; p > from; --p) {
        if (static_cast<unsigned char>(data[p - 1]) < 0x40) return p;
      }
      return 0;
    case CutRule::kAfterRomanEscape: {
      if (n < 3) return 0;
      // ESC at e cuts at p = e + 3, with from < p <= n.
      const std::size_t lowest = from >= 2 ? from - 2 : 0;
      std::size_t end = n - 2;  // one past the highest possible ESC
      while (end > lowest) {
        const void* hit = memrchr(data + lowest, 0x1B, end - lowest);
        if (hit == nullptr) return 0;
        const std::size_t e = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (data[e + 1] == '(' && (data[e + 2] == 'B' || data[e + 2] == 'J')) return e + 3;
        end = e;
      }
      return 0;
    }
  }
  return 0;
}

void PieceCutter::drop_handed_out() {
  if (handed_out_ > 0) {
    buffer_.erase(0, handed_out_);  // what is left lies after the last cut point, in the last block
    handed_out_ = 0;
  }
}

std::string_view PieceCutter::add(std::string_view block) {
  drop_handed_out();
  const std::size_t searched = buffer_.size();
  buffer_.append(block);
  handed_out_ = last_cut_point(buffer_, searched, rule_);
  return std::string_view(buffer_).substr(0, handed_out_);
}

std::string_view PieceCutter::finish() {
  drop_handed_out();
  return buffer_;
}

}  // namespace kel
