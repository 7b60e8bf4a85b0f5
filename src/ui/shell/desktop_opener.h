#pragma once
// The desktop's opener: hands an address to xdg-open as one argument (never through a shell
// command line, so no address can add commands) and reads its exit status.

#include <QString>

#include "shell/open_address.h"

namespace kel::ui {

class DesktopOpener : public AddressOpener {
 public:
  // `program`: the opener to run (xdg-open; tests give a stand-in).
  explicit DesktopOpener(QString program = QStringLiteral("xdg-open")) : program_(std::move(program)) {}

  std::int32_t open(std::u16string_view address) override;
  bool opener_missing() const override { return missing_; }

  // How long the opener may take before it counts as handed on: some openers wait until the
  // program they started ends.
  static constexpr int kWaitMs = 4000;

 private:
  QString program_;
  bool missing_ = false;
};

// The opener the program uses: KELKEL_OPENER when set (tests, unusual desktops), else xdg-open.
DesktopOpener desktop_Opener();

}  // namespace kel::ui
