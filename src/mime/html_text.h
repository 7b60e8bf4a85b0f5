#pragma once
// The readable text of an HTML body, as a browser shows it, whatever the markup's faults: tags
// removed (tags may span lines); the contents of script, style and title not shown; line breaks
// where the page breaks lines (br and the block elements; an empty line before and after a
// paragraph and before a table or quote), a blank between table cells; runs of
// blanks in the source made one blank, except inside pre; character references decoded (the named
// ones of HTML 4, the common ones also without ";", every numeric one, 0x80-0x9F read as
// windows-1252 as browsers do); at most one empty line in a row outside pre. Lines end with CR LF.
//
// Broken markup is read the way lenient browsers read it, so that no text is lost: a head that is
// never closed ends where the body's text starts (only its title, script and style are hidden); a
// title, script or style never closed ends at the next tag; a comment never closed ends at the
// next ">"; "<!...>" and "<?...>" are hidden.

#include <string>
#include <string_view>

namespace kel::mime {

std::u16string text_Of_Html(std::u16string_view html);

}  // namespace kel::mime
