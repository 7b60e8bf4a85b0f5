#pragma once
// The program home: the folder that holds the program (with the settings files "kelkel.ini" and
// "kelkel2.ini", the template "Kel.org" and "ReadMe.txt") and the program name. Paths use "/" as
// the separator; the folder is written with exactly one trailing "/".

#include <filesystem>
#include <string>
#include <string_view>

namespace kel {

// The program name of both executables; it names the settings store and the settings files.
inline constexpr std::u16string_view kProgramName = u"kelkel";

// The environment variable that overrides the program folder (tests, installed copies).
inline constexpr const char* kHomeEnvironmentVariable = "KELKEL_HOME";

struct ProgramHome {
  std::u16string folder;              // absolute, ends with exactly one "/"
  std::u16string name{kProgramName};  // "kelkel"

  std::u16string settings_text_path() const { return folder + name + u".ini"; }    // top, left, recent list
  std::u16string display_config_path() const { return folder + name + u"2.ini"; }  // DisplayConfig
  std::u16string template_path() const { return folder + u"Kel.org"; }             // templatePath
  std::u16string readme_path() const { return folder + u"ReadMe.txt"; }
  std::u16string default_data_folder() const { return folder + u"data/"; }        // DataHld default
  std::u16string default_transfer_folder() const { return folder + u"kelkel/"; }  // TensouHld default
};

// The home of this run: KELKEL_HOME when set and not empty (made absolute), otherwise the folder
// of the running executable (/proc/self/exe). Falls back to the current folder when neither can
// be determined.
ProgramHome program_home();

// The home with the given folder (made absolute, one trailing "/").
ProgramHome program_home_at(std::u16string_view folder);

// `folder` with exactly one trailing "/" ("" stays "").
std::u16string with_trailing_slash(std::u16string_view folder);

// A path of the text model as a file-system path (UTF-8 file names), and back.
std::filesystem::path to_fs_path(std::u16string_view path);
std::u16string from_fs_path(const std::filesystem::path& path);

// True when an ordinary file (not a folder) exists at `path`; false on any error.
bool file_exists(std::u16string_view path);

// Tests a folder and, with mode 1, creates it (one level: a missing parent makes it fail).
// Returns the path without its trailing "/" when the folder exists or was created, the root "/"
// unchanged, and "" on any failure: missing folder with another mode, creation refused, or a
// file (not a folder) of that name.
std::u16string make_Folder(std::u16string_view path, int mode);

}  // namespace kel
