#pragma once
// The program's font: the Japanese Gothic installed with the program (IPAGothic), 9 points.

namespace kel::ui {

void set_ApplicationFont();

}  // namespace kel::ui
