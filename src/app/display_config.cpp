/*
 * Fills a display configuration with defaults and converts it to and from a flat byte record.
 * Writing appends each member to one buffer and reading takes them back from a moving position, so
 * the two sides must visit the same members in the same order and widths. The record holds no tags
 * or row counts, so a change to either side or to an array size shifts everything after it.
 * Reading gives up at the first member that does not fit.
 */
#include "app/display_config.h"

#include "jcode/cp932.h"

namespace kel {

namespace {

constexpr std::size_t kMaxStringBytes = 0xFFFF;

// Shift JIS bytes of a member, cut before the first character that would pass the 16-bit length.
std::string string_bytes(const std::u16string& text) {
  std::string bytes = cp932::encode(text);
  if (bytes.size() <= kMaxStringBytes) return bytes;
  std::size_t end = 0;
  // Walks from the start because a trail byte can have the value of a lead byte, so character
  // borders near the limit cannot be told from the bytes there alone. At 65534 a pair would reach
  // 65536 and is left out, while a single byte still fits.
  while (end < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[end]);
    const bool pair = end + 1 < bytes.size() && cp932::is_lead_byte(b) &&
                      cp932::is_trail_byte(static_cast<std::uint8_t>(bytes[end + 1]));
    const std::size_t width = pair ? 2 : 1;
    if (end + width > kMaxStringBytes) break;
    end += width;
  }
  bytes.resize(end);
  return bytes;
}

class Writer {
 public:
  void u16(std::uint16_t v) {
    out_.push_back(static_cast<char>(v & 0xFF));
    out_.push_back(static_cast<char>(v >> 8));
  }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void text(const std::u16string& t) {
    // The cut comes before the length is written; the cast to 16 bits would otherwise drop the
    // high bits and the reader would lose its place.
    const std::string bytes = string_bytes(t);
    u16(static_cast<std::uint16_t>(bytes.size()));
    out_ += bytes;
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Walks the bytes; every read fails (returns false) once the bytes run out.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool u16(std::uint16_t& v) {
    // The position moves only after a successful check and so never passes the size, which keeps
    // this subtraction from wrapping below zero.
    if (bytes_.size() - pos_ < 2) return false;
    v = static_cast<std::uint16_t>(byte(pos_) | (byte(pos_ + 1) << 8));
    pos_ += 2;
    return true;
  }
  bool i16(std::int16_t& v) {
    std::uint16_t raw = 0;
    if (!u16(raw)) return false;
    v = static_cast<std::int16_t>(raw);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint16_t low = 0, high = 0;
    if (!u16(low) || !u16(high)) return false;
    v = static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
    return true;
  }
  bool text(std::u16string& t) {
    std::uint16_t length = 0;
    // When the length is read but its bytes are missing, the position stays behind the length. A
    // failed reader therefore cannot be retried, and decoding stops at the first false.
    if (!u16(length) || bytes_.size() - pos_ < length) return false;
    t = cp932::decode(bytes_.substr(pos_, length));
    pos_ += length;
    return true;
  }

 private:
  // Plain char may be signed; without the unsigned cast, bytes from 0x80 up would be sign-extended
  // and spoil the combined value.
  std::uint32_t byte(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

void set_FieldRowDefaults(DisplayConfig& config) {
  struct Row {
    const char16_t* fieldName;
    const char16_t* label;
    std::int16_t showLabel, showValue, order;
  };
  static constexpr Row kRows[] = {
      {u"ID", u"Ｉ　Ｄ：", 0, 0, 1},
      {u"件名", u"件　名：", 1, 1, 2},
      {u"差出人", u"差出人：", 1, 1, 3},
      {u"ＣＣ", u"Ｃ　Ｃ：", 1, 1, 4},
      {u"日時", u"日　時：", 1, 1, 5},
      {u"内容", u"内　容：\r\n", 1, 1, 6},
      {u"", u"", 0, 0, 0},
  };
  // The last entry is empty on purpose: it clears row 6 if the configuration already held
  // something there.
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    config.fieldRows[i] =
        FieldRow{kRows[i].fieldName, kRows[i].label, kRows[i].showLabel, kRows[i].showValue, kRows[i].order};
  }
  config.fieldRows[kSeparatorRow].label = std::u16string(65, u'-');
}

void set_ColourDefaults(DisplayConfig& config) {
  static constexpr const char16_t* kNames[kAreaCount] = {u"検索部分", u"データ部分", u"検索結果", u"コード入力",
                                                         u"コード表示"};
  static constexpr std::uint32_t kBackgrounds[kAreaCount] = {0xE0E0E0, 0xC0FFFF, 0xC0FFC0, 0xC0E0FF, 0xC0FFFF};
  for (int i = 0; i < kAreaCount; ++i) {
    config.colours[i] = ColourRow{kNames[i], kBackgrounds[i]};
    config.colours[kAreaCount + i].colour = 0;
  }
}

void set_NumberDefaults(DisplayConfig& config) {
  static constexpr std::int16_t kNumbers[] = {5, 38, 14, 11, 9};
  for (std::size_t i = 0; i < std::size(kNumbers); ++i) config.numbers[i] = kNumbers[i];
}

void set_DisplayDefaults(DisplayConfig& config) {
  config.initialized = 1;
  set_FieldRowDefaults(config);
  set_ColourDefaults(config);
  set_NumberDefaults(config);
}

std::string encode_DisplayConfig(const DisplayConfig& config) {
  Writer w;
  w.i16(config.initialized);
  for (const FieldRow& row : config.fieldRows) {
    w.text(row.fieldName);
    w.text(row.label);
    w.i16(row.showLabel);
    w.i16(row.showValue);
    w.i16(row.order);
  }
  for (const ColourRow& row : config.colours) {
    w.text(row.areaName);
    w.u32(row.colour);
  }
  for (std::int16_t n : config.numbers) w.i16(n);
  return w.take();
}

std::optional<DisplayConfig> decode_DisplayConfig(std::string_view bytes) {
  Reader r(bytes);
  // Filled locally, so a record that ends early never hands a half-read configuration to the
  // caller.
  DisplayConfig config;
  if (!r.i16(config.initialized)) return std::nullopt;
  for (FieldRow& row : config.fieldRows) {
    if (!r.text(row.fieldName) || !r.text(row.label) || !r.i16(row.showLabel) || !r.i16(row.showValue) ||
        !r.i16(row.order)) {
      return std::nullopt;
    }
  }
  for (ColourRow& row : config.colours) {
    if (!r.text(row.areaName) || !r.u32(row.colour)) return std::nullopt;
  }
  for (std::int16_t& n : config.numbers) {
    if (!r.i16(n)) return std::nullopt;
  }
  return config;
}

// Encodes the whole record to measure it, which counts strings as cut and converted, at the cost
// of a full encoding.
std::size_t encoded_size(const DisplayConfig& config) { return encode_DisplayConfig(config).size(); }

}  // namespace kel
