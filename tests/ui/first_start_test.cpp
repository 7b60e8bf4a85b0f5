// The first start as the README runs it: the built program, started with no settings anywhere
// (HOME in a fresh folder, no XDG folders, no KELKEL_HOME), makes its home in the user's data
// folder, opens the default data file, and leaves its settings there when it is ended.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class FirstStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelkel_first_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    user_home_ = root_ / "user";
    fs::create_directories(user_home_);
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The environment of a person who never ran the program.
  QProcessEnvironment fresh_environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"KELKEL_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(user_home_.string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
  }

  // Waits until `done` holds or `ms` passed, while the program runs.
  template <typename Condition>
  bool wait_for(Condition done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > ms || program_.state() == QProcess::NotRunning) return done();
      QThread::msleep(20);
    }
    return true;
  }

  fs::path root_, user_home_;
  QProcess program_;
};

TEST_F(FirstStartTest, TheProgramMakesItsHomeInTheUsersDataFolderAndOpensTheDefaultDataFile) {
  const fs::path home = user_home_ / ".local" / "share" / "kelkel";
  program_.setProcessEnvironment(fresh_environment());
  program_.setProgram(QStringLiteral(KEL_PROGRAM_FILE));
  program_.start();
  ASSERT_TRUE(program_.waitForStarted(10000));

  // Without a message in the way the start goes on to the default data file.
  EXPECT_TRUE(wait_for([&] { return fs::exists(home / "data" / "Kel.mdb"); }, 30000))
      << "no default data file: the start stopped before it";
  EXPECT_TRUE(fs::is_directory(home / "kelkel"));  // the transfer folder

  program_.terminate();  // SIGTERM: the shut-down runs
  ASSERT_TRUE(program_.waitForFinished(15000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(fs::exists(home / "kelkel.ini"));
  EXPECT_TRUE(fs::exists(home / "kelkel2.ini"));
  EXPECT_TRUE(fs::exists(user_home_ / ".config" / "kelkel" / "store.ini"));
}

}  // namespace
