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
  ScopedEnv(const char* name, const char* value) : name_(name) {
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
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramHome, EnvironmentVariableOverridesTheFolder) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string value;
  };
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
    EXPECT_EQ(home.template_path(), folder.folder() + u"Kel.org");
    EXPECT_EQ(home.readme_path(), folder.folder() + u"ReadMe.txt");
    EXPECT_EQ(home.default_data_folder(), folder.folder() + u"data/");
    EXPECT_EQ(home.default_transfer_folder(), folder.folder() + u"kelkel/");
  }
}

TEST(ProgramHome, WithoutTheVariableItIsTheExecutablesFolder) {
  ScopedEnv env(kHomeEnvironmentVariable, nullptr);
  const ProgramHome home = program_home();
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(home.folder, from_fs_path(exe.parent_path()) + u"/");
}

TEST(ProgramHome, EmptyVariableIsIgnored) {
  ScopedEnv env(kHomeEnvironmentVariable, "");
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(program_home().folder, from_fs_path(exe.parent_path()) + u"/");
}

TEST(ProgramHome, JapaneseFolderNames) {
  TempFolder folder;
  const std::u16string japanese = folder.folder() + u"メール保存";
  std::filesystem::create_directory(to_fs_path(japanese));
  const ProgramHome home = program_home_at(japanese);
  EXPECT_EQ(home.folder, japanese + u"/");
  EXPECT_TRUE(std::filesystem::is_directory(to_fs_path(home.folder)));
}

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
  EXPECT_FALSE(file_exists(folder.folder()));
  EXPECT_FALSE(file_exists(u""));
}

TEST(IgnoreCase, Cases) {
  struct Case {
    std::u16string a, b;
    bool equal;
  };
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
  EXPECT_EQ(find_IgnoringCase(u"/x/HOME/", u"/home/"), 2u);
  EXPECT_EQ(find_IgnoringCase(u"/x/", u"/home/"), std::u16string_view::npos);
  EXPECT_TRUE(ends_with_IgnoringCase(u"a.MDB", u".mdb"));
  EXPECT_FALSE(ends_with_IgnoringCase(u"mdb", u".mdb"));
}

}  // namespace
}  // namespace kel
