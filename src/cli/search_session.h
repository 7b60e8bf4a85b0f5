#pragma once
// What `search` and `list` share: the settings of the program home and a data file opened as the
// desktop program opens it (--data FILE, or the start data file of the settings).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"
#include "app/settings_files.h"
#include "cli/cli_command.h"
#include "cli/cli_terminal_ui.h"
#include "cli/data_file_arg.h"
#include "datafiles/data_files.h"
#ifdef KEL_HAVE_SETTINGS_STORE
#include "app/store/settings_store.h"
#endif

namespace kel::cli {

class SearchSession {
 public:
  // Messages go to standard error. Throws Failure when no data file could be opened.
  // `use`: Write for a command that marks hits in the file, Read for one that only reads it.
  SearchSession(const std::optional<std::string>& data_arg, DataFileUse use)
      : home_(program_home()), settings_(default_AppSettings(home_)), ui_(stderr) {
#ifdef KEL_HAVE_SETTINGS_STORE
    load_Settings(home_, settings_, display_, std::nullopt);
#else
    load_SettingsFiles(home_, settings_, display_, std::nullopt);
#endif
    files_ = std::make_unique<datafiles::DataFiles>(ui_, settings_, home_);
    open_CommandDataFile(*files_, data_arg, ui_, use);
  }
  ~SearchSession() { files_->close_DataFile(); }

  datafiles::DataFiles& files() { return *files_; }
  const DisplayConfig& display() const { return display_; }
  UserInterface& ui() { return ui_; }

 private:
  ProgramHome home_;
  AppSettings settings_;
  DisplayConfig display_;
  TerminalUi ui_;
  std::unique_ptr<datafiles::DataFiles> files_;
};

}  // namespace kel::cli
