#pragma once
// The data file a command works on, checked as the desktop program checks a file it is asked to
// open: a path given on the command line must name an existing regular file whose name ends in
// ".mdb" (any letter case), that passes the data-file test and that is not the template Kel.org
// under another name (a link to it); a command that writes also needs a file it may write.
// Without a path the start data file of the settings is opened as the desktop program opens it at
// start. Every command that opens a data file goes through here; a command that only reads opens
// it read-only, so that the file is never written (not even by the superuser).

#include <optional>
#include <string>

#include "app/program_home.h"
#include "core/user_interface.h"
#include "datafiles/data_files.h"

namespace kel::cli {

// Repair: a command that writes and that also takes a damaged file which cannot be opened.
enum class DataFileUse { Read, Write, Repair };

// Checks a data file named on the command line and gives its absolute path. On a refusal the
// program's message goes to `ui` and Failure is thrown (exit status 2).
std::u16string check_DataFileArg(const std::string& arg, const ProgramHome& home, UserInterface& ui, DataFileUse use);

// How the commands show a long conversion on opening a data file (the progress line on standard
// error, STOP by an interrupt): the conversion of a data file of the earlier layout.
legacy::MigrationHooks& terminal_ConversionHooks();

// Opens the command's data file into `files`: the checked `arg`, or without one the start data
// file. Throws Failure (messages shown through `ui`) when none could be opened.
void open_CommandDataFile(datafiles::DataFiles& files, const std::optional<std::string>& arg, UserInterface& ui,
                          DataFileUse use);

}  // namespace kel::cli
