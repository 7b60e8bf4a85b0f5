#pragma once
// Text files for people: reading bytes whose code is not declared, and writing them back in the
// code and line ends the user chose.

#include <string>
#include <string_view>

namespace kel {

enum class TextFileCode {
  Utf8Lf,        // UTF-8, LF line ends: the default for files written today
  ShiftJisCrLf,  // Shift JIS (CP932), CR LF line ends: files meant for older systems
};

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). A leading byte order mark is allowed.
bool is_valid_utf8(std::string_view bytes);

// The text of a file: UTF-8 when the bytes are valid UTF-8 (a byte order mark is dropped),
// otherwise Shift JIS through the lossless CP932 mapping, so that every byte comes back when the
// text is written as Shift JIS again. Line ends are left as they are.
std::u16string decode_TextFile(std::string_view bytes, TextFileCode* code = nullptr);

// Line ends made CR LF (the program's own form): LF and lone CR become CR LF, CR LF stays.
std::u16string to_crlf(std::u16string_view text);

// The bytes of `text` in `code`: every line end (CR LF, lone CR or lone LF) is written as that
// code's line end.
std::string encode_TextFile(std::u16string_view text, TextFileCode code);

}  // namespace kel

namespace kel {

// True when every character of `text` has a Shift JIS code, so that writing it as Shift JIS loses
// nothing (characters such as emoji have none).
bool fits_ShiftJis(std::u16string_view text);

}  // namespace kel
