/*
 * Builds the lists a file chooser shows and works out paths for it, using "/"-separated UTF-16
 * text and turning to std::filesystem only to look at the disk. normal_Folder gives paths one
 * spelling, which the comparisons in list_Places and place_Of depend on. The directory listings
 * use the error_code overloads and skip entries that cannot be examined, so one bad entry does not
 * end a listing. Nothing is cached: each call reads the disk again.
 */
#include "filechooser/chooser_lists.h"

#include <algorithm>
#include <filesystem>

#include "app/program_home.h"
#include "jcode/ignore_case.h"

namespace kel::filechooser {

namespace fs = std::filesystem;

namespace {

bool is_folder(std::u16string_view path) {
  // With an error code passed in, a path that cannot be examined counts as no folder instead of
  // throwing.
  std::error_code ec;
  return !path.empty() && fs::is_directory(to_fs_path(path), ec);
}

void sort_names(std::vector<std::u16string>& names) {
  // Compares the folded letters one by one, so "B" sorts after "a". When one name is the start of
  // the other, the shorter comes first: "ab" before "ABC".
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const char16_t x = fold_case(a[i]);
      const char16_t y = fold_case(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  });
}

std::u16string last_name(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Folders directly under `root`.
std::vector<std::u16string> child_folders(const std::u16string& root) {
  std::error_code ec;
  // The error is dropped on purpose here: a media root that does not exist just gives no folders.
  std::vector<std::u16string> names = list_Subfolders(root, ec);
  std::vector<std::u16string> paths;
  for (const std::u16string& name : names) paths.push_back(root + u"/" + name);
  return paths;
}

}  // namespace

std::u16string normal_Folder(std::u16string_view folder) {
  // The size test keeps the root: "/a//" becomes "/a", while "//" stops at "/". An empty path also
  // becomes the root.
  std::u16string result(folder);
  while (result.size() > 1 && result.back() == u'/') result.pop_back();
  if (result.empty()) result = u"/";
  return result;
}

std::vector<Place> list_Places(const PlaceRoots& roots) {
  std::vector<Place> places;
  auto add = [&](std::u16string label, const std::u16string& path) {
    if (!is_folder(path)) return;
    // Places are compared in normal form, so "/data/" and "/data" count as one folder and the
    // label added first stays.
    const std::u16string normal = normal_Folder(path);
    for (const Place& p : places)
      if (p.path == normal) return;
    places.push_back({std::move(label), normal});
  };
  add(u"/", u"/");
  if (!roots.home.empty()) add(u"ホーム (" + normal_Folder(roots.home) + u")", roots.home);
  for (const std::u16string& root : roots.media_roots) {
    for (const std::u16string& medium : child_folders(normal_Folder(root))) {
      // /media/USER holds the user's mounts; the user's folder itself is no medium.
      const bool user_folder = !roots.home.empty() && last_name(medium) == last_name(normal_Folder(roots.home));
      // With the home folder "/home/u", "/media/u" is replaced by its own subfolders, while
      // "/media/disk" is listed itself. Without a known home folder, each folder under the media
      // roots is listed as a medium.
      if (user_folder) {
        for (const std::u16string& m : child_folders(medium)) add(m, m);
      } else {
        add(medium, medium);
      }
    }
  }
  if (!roots.data_folder.empty()) add(u"データ (" + normal_Folder(roots.data_folder) + u")", roots.data_folder);
  return places;
}

// Cuts the normal path at each "/" after the first. "/a/b" gives "/", then "/a" (slash found at
// 2), then "/a/b" (no further slash, so the end of the text is used). The root gives just "/", as
// the loop never starts.
std::vector<std::u16string> folder_Ancestors(std::u16string_view folder) {
  const std::u16string normal = normal_Folder(folder);
  std::vector<std::u16string> chain{u"/"};
  std::size_t at = 1;
  while (at < normal.size()) {
    std::size_t slash = normal.find(u'/', at);
    if (slash == std::u16string::npos) slash = normal.size();
    chain.push_back(normal.substr(0, slash));
    at = slash + 1;
  }
  return chain;
}

std::vector<std::u16string> list_Subfolders(std::u16string_view folder, std::error_code& error) {
  std::vector<std::u16string> names;
  error.clear();
  fs::directory_iterator it(to_fs_path(folder), fs::directory_options::skip_permission_denied, error);
  if (error) return names;
  // A failing increment sets `error` and ends the loop, so the names read before it are still
  // sorted and returned along with the error.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code ec;
    // is_directory follows symbolic links, so a link to a folder is listed as a folder.
    if (!it->is_directory(ec)) continue;
    std::u16string name = from_fs_path(it->path().filename());
    if (name.empty() || name[0] == u'.') continue;
    names.push_back(std::move(name));
  }
  sort_names(names);
  return names;
}

// The length test refuses a file called just ".mdb"; "a.mdb" is the shortest kind of name
// accepted.
bool is_DataFileName(std::u16string_view name) { return name.size() > 4 && ends_with_IgnoringCase(name, u".mdb"); }

std::vector<std::u16string> list_DataFiles(std::u16string_view folder) {
  std::vector<std::u16string> names;
  std::error_code error;
  fs::directory_iterator it(to_fs_path(folder), fs::directory_options::skip_permission_denied, error);
  if (error) return names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code ec;
    if (!it->is_regular_file(ec)) continue;
    std::u16string name = from_fs_path(it->path().filename());
    if (is_DataFileName(name)) names.push_back(std::move(name));
  }
  sort_names(names);
  return names;
}

std::u16string join_ChosenPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (path.empty() || path.back() != u'/') path += u'/';
  return path + std::u16string(name);
}

std::optional<std::size_t> place_Of(const std::vector<Place>& places, std::u16string_view folder) {
  const std::u16string normal = normal_Folder(folder);
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::u16string& p = places[i].path;
    // The "/" added to the place path keeps the match on whole names: "/media/usb2" is not inside
    // "/media/usb". The root needs its own case because "/" + "/" would match no normal path.
    const bool inside = normal == p || (p == u"/" ? true : normal.starts_with(p + u"/"));
    // Only a longer path replaces the best one, so "/home/u" wins over "/" for "/home/u/docs",
    // whatever the order of the places.
    if (inside && (!best || places[*best].path.size() < p.size())) best = i;
  }
  return best;
}

std::u16string start_Folder(const PlaceRoots& roots) {
  if (!roots.data_folder.empty()) {
    std::u16string folder = normal_Folder(roots.data_folder);
    // Climbs one level at a time until a folder exists: "/a/b/c" tries "/a/b", then "/a", then
    // "/". A path without any slash goes straight to the root, so the loop always ends.
    while (!is_folder(folder) && folder != u"/") {
      const std::size_t slash = folder.rfind(u'/');
      folder = slash == 0 || slash == std::u16string::npos ? u"/" : folder.substr(0, slash);
    }
    // Arriving at the root counts as having found nothing useful while a home folder is given, so
    // the home folder is tried next.
    if (folder != u"/" || roots.home.empty()) return folder;
  }
  if (is_folder(roots.home)) return normal_Folder(roots.home);
  return u"/";
}

}  // namespace kel::filechooser
