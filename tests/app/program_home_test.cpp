/*
 * Checks how the program finds its folders and how the path helpers treat folders, files and
 * letter case. The home folder comes from the program's own environment variable if that is set
 * and not empty, then from XDG_DATA_HOME, then from HOME, while the install folder depends on
 * where the executable and the template lie. The tests change the real process environment, so
 * each change goes through a ScopedEnv, and they work on real files below a TempFolder.
 */
#include "app/program_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "jcode/ignore_case.h"
#include "temp_home.h"

namespace kel {
namespace {

using testing::TempFolder;
using testing::touch;

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  // A null value removes the variable, which is a different case from setting it to an empty
  // string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals
  // and a constant.
  const char* name_;
  // Without a value the variable did not exist before, and the destructor removes it instead of
  // leaving it empty.
  std::optional<std::string> old_;
};

// Linux offers the running program's own path as the link /proc/self/exe. parent_path leaves no
// slash at the end, so one is added to match the form of the other folder strings.
std::u16string executable_folder() {
  return from_fs_path(std::filesystem::read_symlink("/proc/self/exe").parent_path()) + u"/";
}

TEST(ProgramHome, EnvironmentVariableOverridesTheFolder) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string value;
  };
  // The three spellings must give one folder string with exactly one slash at the end, since the
  // file paths below are made by plain appending.
  const Case cases[] = {
      {"without trailing slash", folder.path().string()},
      {"with trailing slash", folder.path().string() + "/"},
      {"with doubled trailing slash", folder.path().string() + "//"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env(kHomeEnvironmentVariable, c.value.c_str());
    const ProgramHome home = program_home();
    EXPECT_EQ(home.folder, folder.folder());
    EXPECT_EQ(home.name, u"kelkel");
    EXPECT_EQ(home.settings_text_path(), folder.folder() + u"kelkel.ini");
    EXPECT_EQ(home.display_config_path(), folder.folder() + u"kelkel2.ini");
    EXPECT_EQ(home.default_data_folder(), folder.folder() + u"data/");
    EXPECT_EQ(home.default_transfer_folder(), folder.folder() + u"kelkel/");
    // The program's own files still come from where the program is.
    EXPECT_EQ(home.install_folder, program_install_folder());
    EXPECT_EQ(home.template_path(), program_install_folder() + u"Kel.org");
    EXPECT_EQ(home.readme_path(), program_install_folder() + u"ReadMe.txt");
  }
}

TEST(ProgramHome, WithoutTheVariableItIsTheUsersDataFolder) {
  TempFolder folder;
  const std::string data_home = folder.path().string() + "/xdg data";
  // These strings are named because the cases hold bare pointers into them, which must stay valid
  // until the loop ends.
  const std::string data_home_slash = data_home + "/";
  const std::string user_home = folder.path().string() + "/user";
  // The program's own variable would win over the two tested here, so it has to be out of the way
  // first.
  ScopedEnv no_home(kHomeEnvironmentVariable, nullptr);
  ScopedEnv home_env("HOME", user_home.c_str());
  struct Case {
    const char* name;
    const char* xdg_data_home;
    std::u16string expected;
  };
  // An unset, empty or relative XDG_DATA_HOME falls back to .local/share below HOME. The folder
  // kelkel is appended in either case, unlike with the program's own variable, which names the
  // folder itself.
  const Case cases[] = {
      {"XDG_DATA_HOME", data_home.c_str(), folder.folder() + u"xdg data/kelkel/"},
      {"XDG_DATA_HOME with a trailing slash", data_home_slash.c_str(), folder.folder() + u"xdg data/kelkel/"},
      {"XDG_DATA_HOME unset", nullptr, folder.folder() + u"user/.local/share/kelkel/"},
      {"XDG_DATA_HOME empty", "", folder.folder() + u"user/.local/share/kelkel/"},
      {"XDG_DATA_HOME relative is ignored", "relative/data", folder.folder() + u"user/.local/share/kelkel/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    const ProgramHome home = program_home();
    EXPECT_EQ(home.folder, c.expected);
    EXPECT_EQ(home.settings_text_path(), c.expected + u"kelkel.ini");
    EXPECT_EQ(home.default_transfer_folder(), c.expected + u"kelkel/");
    EXPECT_EQ(home.install_folder, program_install_folder());
  }
  // Nothing is made by asking.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "user"));
}

TEST(ProgramHome, EmptyVariableIsIgnored) {
  TempFolder folder;
  // An empty override counts as unset, so the search goes on to XDG_DATA_HOME instead of ending
  // with an empty folder.
  ScopedEnv env(kHomeEnvironmentVariable, "");
  ScopedEnv xdg("XDG_DATA_HOME", folder.path().c_str());
  EXPECT_EQ(program_home().folder, folder.folder() + u"kelkel/");
}

// Both a and a/b are missing at first, so the whole chain has to be made. Success means that the
// folder exists afterwards, not that it was created now; an ordinary file in its place is a
// failure.
TEST(ProgramHome, MadeWithItsParentsAtTheFirstStart) {
  TempFolder folder;
  ProgramHome home = program_home_at(folder.folder() + u"a/b/kelkel");
  EXPECT_TRUE(make_ProgramHome(home));
  EXPECT_TRUE(std::filesystem::is_directory(to_fs_path(home.folder)));
  EXPECT_TRUE(make_ProgramHome(home));  // again: already there
  touch(folder.path() / "file");
  EXPECT_FALSE(make_ProgramHome(program_home_at(folder.folder() + u"file")));
}

// Three layouts are built: the template beside the program, the template in share/kelkel next to
// bin, and no template at all. The last check runs the same search from the real executable's
// folder.
TEST(ProgramHome, TheTemplateIsBesideTheExecutableOrInTheSharedFolder) {
  TempFolder folder;
  const std::filesystem::path build = folder.path() / "build";
  const std::filesystem::path installed_bin = folder.path() / "usr" / "bin";
  const std::filesystem::path installed_share = folder.path() / "usr" / "share" / "kelkel";
  const std::filesystem::path bare = folder.path() / "bare";
  for (const auto& dir : {build, installed_bin, installed_share, bare}) std::filesystem::create_directories(dir);
  touch(build / "Kel.org");
  touch(installed_share / "Kel.org");

  EXPECT_EQ(install_folder_of(from_fs_path(build)), from_fs_path(build) + u"/");
  EXPECT_EQ(install_folder_of(from_fs_path(installed_bin)), from_fs_path(installed_share) + u"/");
  // No template anywhere: the executable's folder, where its absence is reported.
  EXPECT_EQ(install_folder_of(from_fs_path(bare)), from_fs_path(bare) + u"/");
  EXPECT_EQ(program_install_folder(), install_folder_of(executable_folder()));
}

// The path is given without a slash at the end and must come back with one, and its characters
// must survive the way to a file system path and back.
TEST(ProgramHome, JapaneseFolderNames) {
  TempFolder folder;
  const std::u16string japanese = folder.folder() + u"メール保存";
  std::filesystem::create_directory(to_fs_path(japanese));
  const ProgramHome home = program_home_at(japanese);
  EXPECT_EQ(home.folder, japanese + u"/");
  EXPECT_TRUE(std::filesystem::is_directory(to_fs_path(home.folder)));
}

// make_Folder answers with the path without its last slash, or with an empty string if there is no
// such folder in the end. Mode 0 only looks, mode 1 also creates, but one level only, unlike
// make_ProgramHome. The root keeps its slash, as nothing would be left without it.
TEST(MakeFolder, Cases) {
  TempFolder folder;
  const std::u16string base = folder.folder();
  touch(folder.path() / "plain-file");
  std::filesystem::create_directory(folder.path() / "existing");

  struct Case {
    const char* name;
    std::u16string path;
    int mode;
    std::u16string expected;
    bool folder_after;
  };
  const Case cases[] = {
      {"existing folder with trailing slash", base + u"existing/", 0, base + u"existing", true},
      {"existing folder without trailing slash", base + u"existing", 1, base + u"existing", true},
      {"missing folder, test only", base + u"missing/", 0, u"", false},
      {"missing folder is created with mode 1", base + u"new/", 1, base + u"new", true},
      {"Japanese folder is created", base + u"転送ホルダ/", 1, base + u"転送ホルダ", true},
      {"only one level is created", base + u"no/parent/", 1, u"", false},
      {"a file of that name is not a folder", base + u"plain-file/", 1, u"", false},
      {"the root is taken as it is", u"/", 1, u"/", true},
      {"empty path", u"", 1, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(make_Folder(c.path, c.mode), c.expected);
    // The disk is checked as well as the answer, so that a folder made in mode 0 would be noticed.
    if (!c.path.empty()) {
      EXPECT_EQ(std::filesystem::is_directory(to_fs_path(c.path)), c.folder_after);
    }
  }
}

TEST(FileExists, OnlyOrdinaryFiles) {
  TempFolder folder;
  touch(folder.path() / "a.mdb");
  EXPECT_TRUE(file_exists(folder.folder() + u"a.mdb"));
  EXPECT_FALSE(file_exists(folder.folder() + u"b.mdb"));
  // An existing folder does not count as a file.
  EXPECT_FALSE(file_exists(folder.folder()));
  EXPECT_FALSE(file_exists(u""));
}

TEST(IgnoreCase, Cases) {
  struct Case {
    std::u16string a, b;
    bool equal;
  };
  // Only letter case is ignored. Full-width and half-width letters stay different, and so do
  // katakana and hiragana.
  const Case cases[] = {
      {u"/Data/KEL.MDB", u"/data/kel.mdb", true},
      {u"ＡＢＣ", u"ａｂｃ", true},
      {u"ΑΒΓ", u"αβγ", true},
      {u"ДОМ", u"дом", true},
      {u"ａ", u"a", false},
      {u"ア", u"あ", false},
      {u"abc", u"abcd", false},
      {u"", u"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(equal_IgnoringCase(c.a, c.b), c.equal);
  EXPECT_EQ(find_IgnoringCase(u"/HOME/u/Data/x.mdb", u"/home/U/data/"), 0u);
  // The result is an index into the searched text: in /x/HOME/ the match begins at the second
  // slash, index 2.
  EXPECT_EQ(find_IgnoringCase(u"/x/HOME/", u"/home/"), 2u);
  EXPECT_EQ(find_IgnoringCase(u"/x/", u"/home/"), std::u16string_view::npos);
  EXPECT_TRUE(ends_with_IgnoringCase(u"a.MDB", u".mdb"));
  // A text shorter than the ending cannot match, even though it equals the ending's last three
  // letters.
  EXPECT_FALSE(ends_with_IgnoringCase(u"mdb", u".mdb"));
}

}  // namespace
}  // namespace kel
