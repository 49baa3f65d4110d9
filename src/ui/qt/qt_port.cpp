// QtPort: the UI port over QMessageBox, QProgressDialog, QFileDialog and the
// desktop's sound player.
#include "ui/qt/qt_port.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QToolTip>
#include <algorithm>

#include "ui/qt/qt_text.h"
#include "ui/tone_wave.h"

namespace canalix::ui {

// Any meter still open is deleted here. progress_ is a QPointer, so if the dialog was already
// destroyed along with its parent window it reads null and the delete does nothing.
QtPort::~QtPort() { delete progress_; }

// May return null when no window of the application is active; the boxes and dialogs that take it
// as parent then open as top-level windows.
QWidget* boxParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// Each line from boxLines is joined with a single '\n', the only break a plain-text QMessageBox
// honours; "Uno\r\nDos" becomes "Uno\nDos".
QString boxText(std::string_view text) {
  QStringList lines;
  for (const std::string& line : boxLines(text)) lines << toQt(line);
  return lines.join(QChar('\n'));
}

namespace {

// Adds the lower- and upper-case forms of the pattern when they differ, so matching ignores case
// on case-sensitive file systems: "*.Zip" gives "Copias (*.Zip *.zip *.ZIP)", while "*.zip" gives
// "(*.zip *.ZIP)".
QString filterEntry(const FileFilter& f) {
  const QString pattern = toQt(f.pattern);
  QStringList variants{pattern};
  if (pattern.toLower() != pattern) variants << pattern.toLower();
  if (pattern.toUpper() != pattern) variants << pattern.toUpper();
  return toQt(f.description) + " (" + variants.join(' ') + ")";
}

}  // namespace

// Qt's file dialogs separate filter entries with ";;".
QString fileDialogFilter(const std::vector<FileFilter>& filters) {
  QStringList entries;
  for (const FileFilter& f : filters) entries << filterEntry(f);
  return entries.join(";;");
}

// Built through the same filterEntry as fileDialogFilter, so the string matches one of the
// dialog's entries exactly. The first entry marked preselected wins, and an empty result leaves
// the dialog on its first entry.
QString preselectedFilter(const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters)
    if (f.preselected) return filterEntry(f);
  return {};
}

namespace {

// Lines break only where the text breaks them: the label is made as wide as
// the longest line, so that the box's own wrapping never breaks one.
void keepLines(QMessageBox& box) {
  // Plain text, so characters such as "<" in the message are shown as they are and not read as
  // rich-text markup.
  box.setTextFormat(Qt::PlainText);
  // The box's label is looked up by its internal object name; when it is not found, the box keeps
  // its own wrapping.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!label) return;
  int widest = 0;
  for (const QString& line : box.text().split(QChar('\n'))) {
    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
  }
  constexpr int kWidestBox = 1200;
  // An 8-pixel margin over the widest line, capped at kWidestBox: a widest line of 500 px gives
  // 508, and one of 1500 px gives 1200.
  label->setMinimumWidth(std::min(widest + 8, kWidestBox));
}

}  // namespace

void QtPort::showBox(BoxKind kind, std::string_view text, std::string_view title) {
  // kInfo, and any other kind, falls to the Information icon.
  const QMessageBox::Icon icon = kind == BoxKind::kStop    ? QMessageBox::Critical
                                 : kind == BoxKind::kAlert ? QMessageBox::Warning
                                                           : QMessageBox::Information;
  // NoButton, then a single added button, so its text can be the Spanish "Aceptar".
  QMessageBox box(icon, toQt(boxTitle(kind, title)), boxText(text), QMessageBox::NoButton, boxParent());
  keepLines(box);
  QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  // With the escape button set to Aceptar, Esc or closing the window dismisses the box the same
  // way.
  box.setEscapeButton(ok);
  box.exec();
}

void QtPort::info(std::string_view text, std::string_view title) { showBox(BoxKind::kInfo, text, title); }
void QtPort::stop(std::string_view text, std::string_view title) { showBox(BoxKind::kStop, text, title); }
void QtPort::alert(std::string_view text, std::string_view title) { showBox(BoxKind::kAlert, text, title); }

// Closing the box or pressing Esc clicks No, because no is the escape button, so only an explicit
// Sí returns true. Enter gives the button chosen by defaultAnswer.
bool QtPort::yesNo(std::string_view text, std::string_view title, DefaultAnswer defaultAnswer) {
  QMessageBox box(QMessageBox::Question, toQt(boxTitle(BoxKind::kQuestion, title)), boxText(text),
                  QMessageBox::NoButton, boxParent());
  keepLines(box);
  QPushButton* yes = box.addButton(QString::fromUtf8("&Sí"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  box.setDefaultButton(defaultAnswer == DefaultAnswer::kYes ? yes : no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

namespace {

// The first sound player of the desktop found on PATH, empty when none.
QString soundPlayer() {
  // Tried in this order; the first one found on PATH is used.
  for (const char* name : {"paplay", "pw-play", "aplay"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

bool playWave(const QString& player, int hertz, int milliseconds) {
  // QTemporaryFile replaces the XXXXXX with a unique name and removes the file when it goes out of
  // scope, which happens after the player has finished.
  QTemporaryFile file(QDir::tempPath() + "/canalix-tone-XXXXXX.wav");
  if (!file.open()) return false;
  const std::string wave = toneWave(hertz, milliseconds);
  file.write(wave.data(), qint64(wave.size()));
  // Closing flushes the whole wave to disk before the player opens it; a QTemporaryFile keeps its
  // file until it is destroyed.
  file.close();
  QProcess process;
  QStringList args{file.fileName()};
  if (player.endsWith("aplay")) args.prepend("-q");
  process.start(player, args);
  // Waits for the tone's length plus 2 s (110 ms gives 2110 ms). A player still running then is
  // killed, and false makes tone() fall back to a beep.
  if (!process.waitForFinished(milliseconds + 2000)) {
    process.kill();
    process.waitForFinished(500);
    return false;
  }
  // Succeeds only on a normal exit with code 0.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

void QtPort::tone(int hertz, int milliseconds) {
  // Static, so PATH is searched once per process, on the first tone.
  static const QString player = soundPlayer();
  if (!player.isEmpty() && playWave(player, hertz, milliseconds)) return;
  // Fallback: a beep, then a sleep for the full duration, so successive tones still follow one
  // another as UiPort::tone promises. A negative duration sleeps 0.
  QApplication::beep();
  QThread::msleep(static_cast<unsigned long>(std::max(0, milliseconds)));
}

void QtPort::notice(std::string_view text) {
  if (noticeSink_) {
    noticeSink_(toQt(text));
    return;
  }
  QWidget* over = boxParent();
  // Centred on the active window; with no window, QPoint() places it at the screen origin.
  const QPoint at = over ? over->mapToGlobal(over->rect().center()) : QPoint();
  // Shown for 4000 ms.
  QToolTip::showText(at, toQt(text), over, QRect(), 4000);
}

void QtPort::progressBegin(std::string_view title, std::string_view text, int maximum) {
  openProgress(title, text, maximum, QString());
}

void QtPort::progressBeginCancellable(std::string_view title, std::string_view text, int maximum) {
  openProgress(title, text, maximum, QStringLiteral("Cancelar"));
}

bool QtPort::progressCancelled() {
  // Without a meter, nothing can have been cancelled.
  if (!progress_) return false;
  // Events are processed first, so a click on Cancelar made since the last step is delivered
  // before wasCanceled is read.
  QApplication::processEvents();
  return progress_->wasCanceled();
}

void QtPort::openProgress(std::string_view title, std::string_view text, int maximum, const QString& cancel) {
  // Any earlier meter is replaced, so beginning twice never leaves two dialogs.
  delete progress_;
  // An empty cancel text shows no cancel button; progressBegin relies on this.
  progress_ = new QProgressDialog(toQt(text), cancel, 0, maximum, boxParent());
  progress_->setWindowTitle(toQt(title));
  progress_->setWindowModality(Qt::ApplicationModal);
  // Shown at once, not after QProgressDialog's default delay.
  progress_->setMinimumDuration(0);
  // With autoClose and autoReset off, reaching maximum neither hides nor resets the meter; it
  // stays until progressEnd.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setValue(0);
  // Paints the dialog before the caller's work holds up the event loop.
  QApplication::processEvents();
}

void QtPort::progressStep(int value, std::string_view text) {
  if (!progress_) return;
  // An empty text keeps the previous label.
  if (!text.empty()) progress_->setLabelText(toQt(text));
  progress_->setValue(value);
  QApplication::processEvents();
}

void QtPort::progressEnd() {
  delete progress_;
  // Null, so later steps and cancellation queries are ignored until a new meter begins.
  progress_ = nullptr;
}

std::optional<std::filesystem::path> QtPort::openFile(std::string_view title,
                                                      const std::filesystem::path& folder,
                                                      const std::vector<FileFilter>& filters) {
  // In/out argument: it holds the entry to open on, and empty opens on the first.
  QString selected = preselectedFilter(filters);
  const QString chosen = QFileDialog::getOpenFileName(boxParent(), toQt(title), pathToQt(folder),
                                                      fileDialogFilter(filters), &selected);
  // An empty name means the user cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  return pathFromQt(chosen);
}

std::optional<std::filesystem::path> QtPort::saveFile(std::string_view title,
                                                      const std::filesystem::path& suggested,
                                                      const std::vector<FileFilter>& filters) {
  QString selected = preselectedFilter(filters);
  const QString chosen = QFileDialog::getSaveFileName(boxParent(), toQt(title), pathToQt(suggested),
                                                      fileDialogFilter(filters), &selected);
  if (chosen.isEmpty()) return std::nullopt;
  return pathFromQt(chosen);
}

std::optional<std::filesystem::path> QtPort::chooseFolder(std::string_view title,
                                                          const std::filesystem::path& start) {
  const QString chosen = QFileDialog::getExistingDirectory(boxParent(), toQt(title), pathToQt(start));
  if (chosen.isEmpty()) return std::nullopt;
  return pathFromQt(chosen);
}

}  // namespace canalix::ui
