#include "originals/original_codec.h"

#include <zstd.h>

namespace kel::originals {
namespace {

// Level 3 packs mail text to well under half its size at tens of megabytes a second; higher levels
// gain a few per cent for several times the time.
constexpr int kLevel = 3;

}  // namespace

struct OriginalPacker::Contexts {
  ZSTD_CCtx* pack = ZSTD_createCCtx();
  ZSTD_DCtx* unpack = ZSTD_createDCtx();
  ~Contexts() {
    ZSTD_freeCCtx(pack);
    ZSTD_freeDCtx(unpack);
  }
};

OriginalPacker::OriginalPacker() : contexts_(std::make_unique<Contexts>()) {}
OriginalPacker::~OriginalPacker() = default;

db::StoredOriginal OriginalPacker::pack(std::string_view bytes) {
  db::StoredOriginal stored;
  stored.size = static_cast<std::int64_t>(bytes.size());
  std::string packed(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t n =
      ZSTD_compressCCtx(contexts_->pack, packed.data(), packed.size(), bytes.data(), bytes.size(), kLevel);
  if (!ZSTD_isError(n) && n < bytes.size()) {
    packed.resize(n);
    packed.shrink_to_fit();  // the bound reserved is about the whole message
    stored.compression = kZstd;
    stored.data = std::move(packed);
  } else {
    std::string().swap(packed);  // given back before the copy is made
    stored.compression = kNone;
    stored.data = std::string(bytes);
  }
  return stored;
}

Unpacked OriginalPacker::unpack(const db::StoredOriginal& stored) {
  Unpacked result;
  if (stored.size < 0) {
    result.status = UnpackStatus::Damaged;
  } else if (stored.compression == kNone) {
    if (static_cast<std::int64_t>(stored.data.size()) != stored.size)
      result.status = UnpackStatus::Damaged;
    else
      result.bytes = stored.data;
  } else if (stored.compression == kZstd) {
    // The frame's own content size must agree with the stored one before anything is allocated.
    const unsigned long long frame = ZSTD_getFrameContentSize(stored.data.data(), stored.data.size());
    if (frame != static_cast<unsigned long long>(stored.size)) {
      result.status = UnpackStatus::Damaged;
      return result;
    }
    result.bytes.resize(static_cast<std::size_t>(stored.size));
    const std::size_t n = ZSTD_decompressDCtx(contexts_->unpack, result.bytes.data(), result.bytes.size(),
                                              stored.data.data(), stored.data.size());
    if (ZSTD_isError(n) || n != result.bytes.size()) {
      result.status = UnpackStatus::Damaged;
      result.bytes.clear();
    }
  } else {
    result.status = UnpackStatus::UnknownCompression;
  }
  return result;
}

}  // namespace kel::originals
