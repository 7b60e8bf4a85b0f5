#pragma once
// The readable text of an HTML body: tags removed (with the contents of script, style and head),
// line breaks where the page breaks lines (br, p, div, tr, li, headings), runs of blanks in the
// source made one blank, the common character references decoded (named ones for markup and
// spacing, every numeric one), at most one empty line in a row. Lines end with CR LF.

#include <string>
#include <string_view>

namespace kel::mime {

std::u16string text_Of_Html(std::u16string_view html);

}  // namespace kel::mime
