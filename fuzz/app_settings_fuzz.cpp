// The two settings files are read back from disk where anything may have been written to them:
// neither reader may crash, and a record that decodes must encode and decode to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/settings_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto config = kel::decode_DisplayConfig(bytes)) {
    const std::string again = kel::encode_DisplayConfig(*config);
    auto round = kel::decode_DisplayConfig(again);
    if (!round || kel::encode_DisplayConfig(*round) != again) std::abort();
  }

  kel::AppSettings settings;
  kel::decode_SettingsText(bytes, settings);
  return 0;
}
