/*
 * Keeps the program's settings as keyed text in an INI file through QSettings. Reading picks a
 * file with store_to_read, while writing always goes to the current path after prepare_store_file
 * has cleared the way. Store wraps the opened file for the window settings, and the last-folder
 * functions use the same file under a section of their own. A key that is missing or cannot be
 * parsed leaves the caller's value alone, so defaults must be in place before a read. Loading then
 * layers the program folder's files on top, and saving writes both places.
 */
#include "app/store/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>

namespace kel {

namespace {

QString qt_text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }
// The length is passed explicitly because a string_view need not end in a null character.
QString qt_key(std::string_view key) { return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())); }

QString grid_key(int column) { return qt_key(kKeyDBGlidwidthPrefix) + QString::number(column); }

// The store opened on its file, inside section "Window".
class Store {
 public:
  // The group begun here stays open until finish(), so the keys given to the other methods are
  // relative to the section.
  explicit Store(const std::u16string& path) : settings_(QString::fromStdU16String(path), QSettings::IniFormat) {
    settings_.beginGroup(qt_key(kStoreSection));
  }

  // nullopt means the key is absent, which differs from a key stored with empty text. A bare a,b
  // in the file is split by QSettings and rejoined here as "a, b", so the spacing after a comma
  // may change.
  std::optional<std::u16string> text(std::string_view key) {
    const QVariant value = settings_.value(qt_key(key));
    if (!value.isValid()) return std::nullopt;
    // A hand-edited value with unquoted commas comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
      return value.toStringList().join(QStringLiteral(", ")).toStdU16String();
    return value.toString().toStdU16String();
  }

  // Stored empty text does replace the member; only a missing key keeps it.
  void read_text(std::string_view key, std::u16string& member) {
    if (auto stored = text(key)) member = std::move(*stored);
  }

  void read_int(const QString& key, std::int32_t& member) {
    const QVariant value = settings_.value(key);
    if (!value.isValid()) return;
    if (auto number = parse_StoredInt(value.toString().toStdU16String())) member = *number;
  }
  void read_int(std::string_view key, std::int32_t& member) { read_int(qt_key(key), member); }

  // The -1 stands for "nothing usable read": a missing or unparsable key leaves it, and the range
  // check then keeps the member. A stored 256 is refused too, where a plain cast would turn it
  // into 0.
  void read_byte(std::string_view key, std::uint8_t& member) {
    std::int32_t number = -1;
    read_int(key, number);
    if (number >= 0 && number <= 255) member = static_cast<std::uint8_t>(number);
  }

  // QSettings quotes text that holds commas, so what is written here comes back as one string and
  // not as a list.
  void write_text(std::string_view key, std::u16string_view value) { settings_.setValue(qt_key(key), qt_text(value)); }
  // The number is stored as decimal text, the form read_int parses. The 64-bit parameter takes the
  // 32-bit members and the 8-bit font size without loss.
  void write_int(const QString& key, std::int64_t value) { settings_.setValue(key, QString::number(value)); }
  void write_int(std::string_view key, std::int64_t value) { write_int(qt_key(key), value); }

  // setValue alone does not report whether the file could be written. sync() does the writing, so
  // the status is asked only after it.
  bool finish() {
    settings_.endGroup();
    settings_.sync();
    return settings_.status() == QSettings::NoError;
  }

 private:
  QSettings settings_;
};

}  // namespace

namespace {

// This location is shared by all programs of the user, so the two path functions add the program
// name themselves.
QString config_folder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

// exists() follows links and is false for a dangling one. Counting the link itself makes such a
// path taken: store_to_read then gives "", and prepare_store_file refuses it because it is not a
// file.
bool path_exists(const std::u16string& path) {
  const QFileInfo info(QString::fromStdU16String(path));
  return info.exists() || info.isSymLink();
}

// The store to read from: this version's when it exists, else the store of earlier versions. ""
// when neither can be read (missing, or not a regular file of a sane size: the defaults apply).
std::u16string store_to_read() {
  const std::u16string current = settings_store_path();
  // Once something stands at the current path, the old store is not consulted, even when the
  // current one cannot be read.
  if (path_exists(current)) return is_ReadableSettingsFile(current) ? current : std::u16string();
  const std::u16string old = old_settings_store_path();
  return is_ReadableSettingsFile(old) ? old : std::u16string();
}

// Makes the store's place ready for a write; false when it must not or cannot be written.
bool prepare_store_file(const std::u16string& path) {
  // Only a regular file is replaced: a folder or a FIFO in its place is left alone.
  if (path_exists(path) && !QFileInfo(QString::fromStdU16String(path)).isFile()) return false;
  // A store too large to read would be read by the merge of the write: it is replaced whole.
  if (path_exists(path) && !is_ReadableSettingsFile(path)) QFile::remove(QString::fromStdU16String(path));
  // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
  // gives false.
  return QDir().mkpath(QFileInfo(QString::fromStdU16String(path)).absolutePath());
}

}  // namespace

std::u16string settings_store_path() {
  return (config_folder() + QLatin1Char('/') + QString::fromStdU16String(std::u16string(kProgramName)) +
          QStringLiteral("/store.ini"))
      .toStdU16String();
}

std::u16string old_settings_store_path() {
  return (config_folder() + QLatin1Char('/') + QString::fromStdU16String(std::u16string(kProgramName)) +
          QStringLiteral(".ini"))
      .toStdU16String();
}

void read_SettingsStore(AppSettings& settings) {
  const std::u16string path = store_to_read();
  if (path.empty()) return;
  Store store(path);
  store.read_text(kKeyDataHld, settings.DataHld);
  store.read_text(kKeyTensouHld, settings.TensouHld);
  store.read_text(kKeyHomeADR, settings.HomeADR);
  store.read_int(kKeyZ, settings.z);
  store.read_int(kKeyLeft, settings.left);
  store.read_int(kKeyTop, settings.top);
  store.read_int(kKeyWidth, settings.width);
  store.read_int(kKeyHeight, settings.height);
  // This member holds 8 bits, hence the range-checked read.
  store.read_byte(kKeyFontsz, settings.fontsz);
  store.read_int(kKeyTreeWidth, settings.treeWidth);
  store.read_int(kKeyTreeDSP, settings.treeDSP);
  store.read_int(kKeyKeepOriginals, settings.keepOriginals);
  // Each column has its own key, so a store lacking some of them changes only the widths it holds.
  for (int column = 0; column < kGridColumnCount; ++column)
    store.read_int(grid_key(column), settings.DBGlidwidth[column]);
}

// The path is prepared before the Store exists, because QSettings reads the file it is opened on.
// Keys not set here, such as those of the folder section, survive since sync() merges the changes
// into the existing file.
bool write_SettingsStore(const AppSettings& settings) {
  const std::u16string path = settings_store_path();
  if (!prepare_store_file(path)) return false;
  Store store(path);
  store.write_text(kKeyDataHld, settings.DataHld);
  store.write_text(kKeyTensouHld, settings.TensouHld);
  store.write_text(kKeyHomeADR, settings.HomeADR);
  store.write_int(kKeyZ, settings.z);
  store.write_int(kKeyLeft, settings.left);
  store.write_int(kKeyTop, settings.top);
  store.write_int(kKeyWidth, settings.width);
  store.write_int(kKeyHeight, settings.height);
  store.write_int(kKeyFontsz, settings.fontsz);
  store.write_int(kKeyTreeWidth, settings.treeWidth);
  store.write_int(kKeyTreeDSP, settings.treeDSP);
  store.write_int(kKeyKeepOriginals, settings.keepOriginals);
  for (int column = 0; column < kGridColumnCount; ++column)
    store.write_int(grid_key(column), settings.DBGlidwidth[column]);
  return store.finish();
}

// Only the current store is asked, not the earlier one. A missing key gives an invalid QVariant,
// whose toString() is empty, so the caller gets "" in that case as well.
std::u16string read_LastFolder(std::string_view kind) {
  const std::u16string path = settings_store_path();
  if (!is_ReadableSettingsFile(path)) return {};
  QSettings store(QString::fromStdU16String(path), QSettings::IniFormat);
  store.beginGroup(qt_key(kFolderSection));
  return store.value(qt_key(kind)).toString().toStdU16String();
}

// QSettings is used directly because Store is tied to the window section. The sync makes the
// choice reach the file at once, without waiting for the shut-down.
bool write_LastFolder(std::string_view kind, const std::u16string& folder) {
  const std::u16string path = settings_store_path();
  if (!prepare_store_file(path)) return false;
  QSettings store(QString::fromStdU16String(path), QSettings::IniFormat);
  store.beginGroup(qt_key(kFolderSection));
  store.setValue(qt_key(kind), QString::fromStdU16String(folder));
  store.endGroup();
  store.sync();
  return store.status() == QSettings::NoError;
}

void load_Settings(const ProgramHome& home, AppSettings& settings, DisplayConfig& display,
                   std::optional<ScreenSize> screen) {
  // The order sets the precedence: each step overwrites only what it finds. With a top of 120 in
  // the store and 80 in the text file, 80 wins, and the screen check comes after that.
  settings = default_AppSettings(home);
  read_SettingsStore(settings);
  load_SettingsFiles(home, settings, display, screen);
}

bool save_Settings(const ProgramHome& home, const AppSettings& settings, const DisplayConfig& display) {
  // Both results are taken before they are combined. Joining the calls directly with && would skip
  // the two files whenever the store failed.
  const bool stored = write_SettingsStore(settings);
  const bool files = save_SettingsFiles(home, settings, display);
  return stored && files;
}

}  // namespace kel
