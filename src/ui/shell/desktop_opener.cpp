#include "ui/shell/desktop_opener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace kel::ui {

namespace {

// The address as a local file when it is one (a plain path or a file: URL).
QString local_file_of(const QString& address) {
  if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(address).toLocalFile();
  if (address.startsWith(QLatin1Char('/'))) return address;
  return {};
}

}  // namespace

std::int32_t DesktopOpener::open(std::u16string_view address) {
  missing_ = false;
  const QString text = QString::fromStdU16String(std::u16string(address)).trimmed();
  if (text.isEmpty()) return kOpenFileNotFound;
  const QString local = local_file_of(text);
  if (!local.isEmpty() && !QFileInfo::exists(local)) return kOpenFileNotFound;

  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program_);
  process->setArguments({text});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->start();
  if (!process->waitForStarted(DesktopOpener::kWaitMs)) {
    missing_ = process->error() == QProcess::FailedToStart;
    process->deleteLater();
    return code_of_XdgOpenStatus(false, 0, false);
  }
  // Wait for the opener's verdict without freezing the windows; an opener still running after the
  // wait has started its program and is left to finish on its own.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
  timer.start(kWaitMs);
  if (process->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (process->state() != QProcess::NotRunning) return kOpenDone;
  const bool crashed = process->exitStatus() != QProcess::NormalExit;
  return code_of_XdgOpenStatus(true, crashed ? -1 : process->exitCode(), !local.isEmpty());
}

DesktopOpener desktop_Opener() {
  return DesktopOpener(qEnvironmentVariableIsEmpty("KELKEL_OPENER") ? QStringLiteral("xdg-open")
                                                                    : qEnvironmentVariable("KELKEL_OPENER"));
}

}  // namespace kel::ui
