#pragma once
// The program home and the program's own files.
//
// The home is the person's folder of the program: the settings files "kelkel.ini" and
// "kelkel2.ini", and the defaults of the data folder "data/" and the transfer folder "kelkel/".
// It is KELKEL_HOME when set, else $XDG_DATA_HOME/kelkel (normally ~/.local/share/kelkel), made at
// the first start. The program's own files, the template "Kel.org" and "ReadMe.txt", are read from
// where the program is installed: beside the executable in a build tree, the package's share
// folder (<prefix>/share/kelkel/) when installed. Paths use "/" as the separator; folders are
// written with exactly one trailing "/".

#include <filesystem>
#include <string>
#include <string_view>

namespace kel {

// The program name of both executables; it names the settings store and the settings files.
inline constexpr std::u16string_view kProgramName = u"kelkel";

// The environment variable that overrides the home folder (tests, several homes side by side).
inline constexpr const char* kHomeEnvironmentVariable = "KELKEL_HOME";

struct ProgramHome {
  std::u16string folder;              // the home: absolute, ends with exactly one "/"
  std::u16string name{kProgramName};  // "kelkel"
  std::u16string install_folder;      // the program's own files: absolute, one trailing "/"

  std::u16string settings_text_path() const { return folder + name + u".ini"; }    // top, left, recent list
  std::u16string display_config_path() const { return folder + name + u"2.ini"; }  // DisplayConfig
  std::u16string template_path() const { return install_folder + u"Kel.org"; }     // templatePath
  std::u16string readme_path() const { return install_folder + u"ReadMe.txt"; }
  std::u16string default_data_folder() const { return folder + u"data/"; }        // DataHld default
  std::u16string default_transfer_folder() const { return folder + u"kelkel/"; }  // TensouHld default
};

// The home of this run: KELKEL_HOME when set and not empty (made absolute), otherwise
// default_home_folder(); the install folder is program_install_folder(). Nothing is created.
ProgramHome program_home();

// $XDG_DATA_HOME/kelkel/ when XDG_DATA_HOME is an absolute path, else <home>/.local/share/kelkel/
// with <home> from HOME (or the password database when HOME is unset or relative).
std::u16string default_home_folder();

// Where the template and the read-me are read from: the executable's folder when "Kel.org" lies
// there (a build tree), else the share folder of the installed package, when it holds
// "Kel.org", else the executable's folder (whose missing template is then reported).
std::u16string program_install_folder();
// The same rule for an executable in `executable_folder`.
std::u16string install_folder_of(std::u16string_view executable_folder);

// The home with the given folder (made absolute, one trailing "/"), which also serves as the
// install folder (tests, and a home that carries its own template).
ProgramHome program_home_at(std::u16string_view folder);

// Makes the home folder with its missing parents (the first start). false when it cannot be made.
bool make_ProgramHome(const ProgramHome& home);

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
