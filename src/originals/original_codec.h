#pragma once
// Packing a mail's original bytes for the table "kel_original": zstd at a level that keeps the
// import fast, or the bytes as they are when packing does not make them smaller. Unpacking checks
// the result's length against the stored size, so a damaged row is told apart from a mail.

#include <memory>
#include <string>
#include <string_view>

#include "db/original_table.h"

namespace kel::originals {

inline constexpr std::string_view kZstd = "zstd";
inline constexpr std::string_view kNone = "none";

enum class UnpackStatus {
  Ok,
  UnknownCompression,  // written by a newer program, or changed from outside
  Damaged,             // the packed bytes do not unpack to the stored size
};

struct Unpacked {
  UnpackStatus status = UnpackStatus::Ok;
  std::string bytes;
};

// One packer per thread of work: it keeps its zstd context between mails (the import packs
// thousands in a row).
class OriginalPacker {
 public:
  OriginalPacker();
  ~OriginalPacker();
  OriginalPacker(const OriginalPacker&) = delete;
  OriginalPacker& operator=(const OriginalPacker&) = delete;

  db::StoredOriginal pack(std::string_view bytes);
  Unpacked unpack(const db::StoredOriginal& stored);

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
};

}  // namespace kel::originals
