#pragma once
// The named character references of HTML 4 and "apos", sorted by name (generated table).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kel::mime {

struct HtmlEntity {
  std::u16string_view name;
  std::uint32_t code_point;
};

extern const HtmlEntity kHtmlEntities[];
extern const std::size_t kHtmlEntityCount;

}  // namespace kel::mime
