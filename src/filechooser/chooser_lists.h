#pragma once
// The lists of the data file chooser, free of windows.
//
// Places ("drives"): the file system root, the home folder, each mounted medium (a folder
// directly under /media and /mnt, or under /media/USER when USER is the home folder's name:
// desktops mount removable media there), and the data folder. Folder list: the folder's ancestors from the root down to
// it, then its subfolders (hidden ones left out), sorted by name without regard to case. File list: the files of the
// folder whose names end in ".mdb" in any letter case, sorted the same way. Paths use "/" and carry no trailing "/"
// except the root.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kel::filechooser {

struct Place {
  std::u16string label;  // what the drive list shows
  std::u16string path;
};

struct PlaceRoots {
  std::u16string home;         // the home folder ("" when unknown)
  std::u16string data_folder;  // DataHld
  std::vector<std::u16string> media_roots = {u"/media", u"/mnt"};
};

// The places, without repeats (the same folder listed once, first label wins).
std::vector<Place> list_Places(const PlaceRoots& roots);

// The folder without a trailing "/" (the root stays "/").
std::u16string normal_Folder(std::u16string_view folder);

// The folder's ancestors from the root down to the folder itself.
std::vector<std::u16string> folder_Ancestors(std::u16string_view folder);

// Names of the subfolders; `error` is set when the folder cannot be read.
std::vector<std::u16string> list_Subfolders(std::u16string_view folder, std::error_code& error);

// Names of the data files ("*.mdb", any letter case).
std::vector<std::u16string> list_DataFiles(std::u16string_view folder);

// True when the name matches "*.mdb" without regard to case.
bool is_DataFileName(std::u16string_view name);

// The chosen file's full path: the folder, a "/" unless it ends with one, the name.
std::u16string join_ChosenPath(std::u16string_view folder, std::u16string_view name);

// The place that holds `folder` (the longest place path that is a prefix of it), or nullopt.
std::optional<std::size_t> place_Of(const std::vector<Place>& places, std::u16string_view folder);

// Where the chooser opens: the data folder when it exists, else its nearest existing ancestor,
// else the home folder, else the root.
std::u16string start_Folder(const PlaceRoots& roots);

}  // namespace kel::filechooser
