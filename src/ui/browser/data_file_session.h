#pragma once
// What the browser holds for the open data file: the data-file layer's lifecycle object (database,
// base set, name set, template, format set, caption, tree entries) and the bound view that Data1
// shows (opened from the base set).

#include <string>

#include "datafiles/data_files.h"
#include "db/record_set.h"

namespace kel::ui {

class DataFileSession {
 public:
  DataFileSession(UserInterface& ui, AppSettings& settings, const ProgramHome& home) : files(ui, settings, home) {}

  datafiles::DataFiles files;
  // The bound view; open while a data file is open and bound.
  db::RecordSet boundView;

  bool is_open() const { return !files.bound_path().empty() && files.is_open(); }
  db::RecordSet* base() { return files.is_open() ? &files.baseSet() : nullptr; }
  const std::u16string& databaseName() const { return files.bound_path(); }
};

}  // namespace kel::ui
