#pragma once
// Program-wide display values other windows read: the result colours of the editor window
// (0x00BBGGRR), set from the display configuration by each activation of the browser.

#include <cstdint>

#include <QColor>

namespace kel::ui {

extern std::uint32_t resultBackColour;
extern std::uint32_t resultTextColour;

// 0x00BBGGRR as a colour.
QColor colour_of(std::uint32_t bgr);

}  // namespace kel::ui
