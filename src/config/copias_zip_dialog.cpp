// The backup and restore dialogs: a source or target folder, the list of the
// files concerned, the archive's name with its chooser, a progress bar and
// the buttons. Everything they do is in backups.cpp.
#include "config/copias_zip_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

#include "store/julian.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::config {

namespace fs = std::filesystem;

namespace {

// The restore dialog's light red (9608949 in the Windows encoding).
const QColor kRestoreBackground(245, 158, 146);

// Formats as day-month-year, then hour and minute, with fixed widths: two digits for day, month,
// hour and minute and four for the year, separated by dashes, a space and a colon.
QString dateText(int year, int month, int day, int hour, int minute) {
  return QString::asprintf("%02d-%02d-%04d %02d:%02d", day, month, year, hour, minute);
}

// Integer division truncates toward zero, so 1023 bytes shows as "0" and 2047 bytes as "1".
QString kilobytes(uint64_t bytes) { return QString::number(qulonglong(bytes / 1024)); }

// The field cannot be edited and takes no focus, so Tab passes over it. Its base is painted in the
// window colour so that it reads as fixed text rather than as an input.
QLineEdit* readOnlyField(const QString& text, const char* objectName, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  field->setObjectName(QString::fromLatin1(objectName));
  QPalette p = field->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  field->setPalette(p);
  return field;
}

// The table is a flat list: no root decoration, and uniform row heights so that long lists lay out
// quickly. The minimum height of 220 keeps a few rows visible when the dialog is small.
QTreeWidget* fileTable(const QStringList& headings, const char* objectName, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(objectName));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setHeaderLabels(headings);
  list->setMinimumHeight(220);
  return list;
}

// The community over the dialog, as the reorganisation shows it.
QLabel* communityLabel(const std::string& communityTitle, QWidget* parent) {
  // The title is trimmed and shown as plain text, so any markup-like characters in it appear
  // literally.
  auto* label = new QLabel(ui::toQt(communityTitle).trimmed(), parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: rgb(128, 0, 0); }"));
  return label;
}

// The tool button that closes the dialog, beside the community's name.
QHBoxLayout* headRow(const std::string& communityTitle, QDialog* dialog) {
  auto* row = new QHBoxLayout;
  row->addWidget(communityLabel(communityTitle, dialog), 1);
  auto* close = new QToolButton(dialog);
  close->setObjectName(QStringLiteral("closeTool"));
  close->setIcon(ui::bitmapIcon("CASA"));
  close->setToolTip(QStringLiteral(" Salir "));
  close->setCursor(Qt::PointingHandCursor);
  // The tool button closes the dialog exactly as Salir does, by rejecting it.
  QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
  row->addWidget(close);
  return row;
}

// A start folder of "c:\": the user's home folder.
fs::path homeFolder() {
  // When HOME is unset, the process's current working directory is the start folder instead.
  const char* home = std::getenv("HOME");
  return home ? fs::path(home) : fs::current_path();
}

// Sets the bar, then runs pending events other than user input so that the bar repaints during a
// synchronous backup. Deferred clicks and keys are delivered only later, so no slot can start
// again mid-run.
void step(QProgressBar* bar, int value) {
  bar->setValue(value);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// ---- COPIASZIP ----

CopiasZipDialog::CopiasZipDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& communityTitle,
                                 QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  setWindowTitle(ui::toQt(kBackupTitle));
  setModal(true);
  resize(720, 480);
  // The proposed name and the file list are taken from the workspace before closeTables. The
  // tables then stay closed until COPIASZIP destroys the dialog and reopens them.
  const fs::path proposed = proposedManualArchive(ws, store::today());
  files_ = dataFiles(ws.dataDir());
  closeTables(ws);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(headRow(communityTitle, this));
  auto* form = ui::rightAlignedForm();
  // The source field only shows the data folder with a pattern. The files actually archived are
  // those in files_.
  auto* source = readOnlyField(ui::pathToQt(ws.dataDir() / "*.DB*"), "sourceField", this);
  source->setMinimumWidth(480);
  form->addRow(QStringLiteral("Origen:"), source);
  layout->addLayout(form);

  list_ = fileTable({QStringLiteral("Nombre"), QStringLiteral("Tamaño"), QStringLiteral("Fecha"), QStringLiteral("Ruta")},
                    "fileList", this);
  for (const DataFile& f : files_) {
    // One row per data file in files_: name, size in kilobytes, modification date and containing
    // folder.
    auto* item = new QTreeWidgetItem(list_, {ui::pathToQt(f.path.filename()), kilobytes(f.size),
                                             dateText(f.year, f.month, f.day, f.hour, f.minute),
                                             ui::pathToQt(f.path.parent_path())});
    // Column 1 is the size, aligned right so that the numbers line up.
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(list_, 1);

  auto* target = ui::rightAlignedForm();
  archive_ = new QLineEdit(ui::pathToQt(proposed), this);
  archive_->setObjectName(QStringLiteral("archiveField"));
  archive_->setMinimumWidth(480);
  choose_ = ui::dialogButton("ABRIR", "...", " Seleccionar ruta de copiado y nombre de fichero ", "chooseButton", this);
  // The icon that dialogButton set is removed, so the chooser shows only its "..." text.
  choose_->setIcon(QIcon());
  target->addRow(ui::captionFor("&Fichero de respaldo:", archive_), ui::widgetRow({archive_, choose_}));
  layout->addLayout(target);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progressBar"));
  // The maximum is at least 1. A range of 0 to 0 would make Qt draw a busy indicator when there
  // are no files.
  bar_->setRange(0, std::max<int>(1, int(files_.size())));
  bar_->setValue(0);
  layout->addWidget(bar_);

  backup_ = ui::dialogButton("CANDADO", "Respaldar", "Generar fichero ZIP y copiarlo en la ruta indicada", "backupButton", this);
  exit_ = ui::dialogButton("SALIR", "Salir", " Salir ", "exitButton", this);
  layout->addLayout(ui::buttonRow({backup_, exit_}));
  connect(choose_, &QPushButton::clicked, this, &CopiasZipDialog::chooseArchive);
  connect(backup_, &QPushButton::clicked, this, &CopiasZipDialog::makeBackup);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

CopiasZipDialog::~CopiasZipDialog() = default;

void CopiasZipDialog::chooseArchive() {
  // Cancelling the save chooser empties the field. makeBackup then sees an empty archive, and the
  // backup is not counted as attempted.
  const std::optional<fs::path> chosen = ui_.saveFile(kSaveArchiveTitle, homeFolder(), kZipFilter);
  if (!chosen) {
    archive_->clear();
    return;
  }
  fs::path name = *chosen;
  // A name without an extension gets ".zip" (so "copia" becomes "copia.zip"). A name with any
  // extension, such as "copia.bak", is kept as typed.
  if (!name.has_extension()) name += ".zip";
  archive_->setText(ui::pathToQt(name));
}

void CopiasZipDialog::makeBackup() {
  const fs::path archive = ui::pathFromQt(archive_->text().trimmed());
  // The three buttons stay disabled while makeManualBackup runs and are enabled again afterwards,
  // whatever it did.
  backup_->setEnabled(false);
  exit_->setEnabled(false);
  choose_->setEnabled(false);
  bar_->setValue(0);
  // Computed before the call. lastArchive_ is set whenever a name and at least one file were
  // present, whether or not makeManualBackup succeeded, since its result is not read.
  const bool attempted = !archive.empty() && !files_.empty();
  // The progress callback ignores the file name and moves the bar to the count it is given.
  makeManualBackup(ui_, archive, files_, [this](const std::string&, int n) { step(bar_, n); });
  backup_->setEnabled(true);
  exit_->setEnabled(true);
  choose_->setEnabled(true);
  if (attempted) lastArchive_ = archive;
}

void COPIASZIP(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& communityTitle) {
  fs::path last;
  {
    // The dialog lives in its own scope, so it is destroyed before reopenTables runs. The tables
    // it closed are therefore reopened only after it is gone.
    CopiasZipDialog dialog(ui, ws, communityTitle, parent);
    dialog.exec();
    last = dialog.lastArchive();
  }
  reopenTables(ws);
  // Only a non-empty last archive is remembered. If no backup was attempted, the stored one is
  // left as it was.
  if (!last.empty()) rememberManualArchive(ui, ws, last);
}

// ---- COPIASUNZIP ----

CopiasUnzipDialog::CopiasUnzipDialog(ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock,
                                     const std::string& communityTitle, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), lock_(lock) {
  setWindowTitle(ui::toQt(kRestoreTitle));
  setModal(true);
  resize(760, 480);
  // Auto-fill is needed for the palette's Window colour to be painted behind the widget's
  // children.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, kRestoreBackground);
  setPalette(p);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(headRow(communityTitle, this));
  auto* form = ui::rightAlignedForm();
  // Pre-filled with the archive remembered from the last manual backup.
  archive_ = new QLineEdit(ui::pathToQt(lastManualArchive(ws)), this);
  archive_->setObjectName(QStringLiteral("archiveField"));
  archive_->setMinimumWidth(500);
  choose_ = ui::dialogButton("ABRIR", "...", " Seleccionar fichero a descomprimir ", "chooseButton", this);
  choose_->setIcon(QIcon());
  form->addRow(ui::captionFor("&Fichero a restaurar:", archive_), ui::widgetRow({archive_, choose_}));
  layout->addLayout(form);

  list_ = fileTable({QStringLiteral("Nombre"), QStringLiteral("Tamaño"), QStringLiteral("Tamaño comp."),
                     QStringLiteral("Fecha"), QStringLiteral("Ruta")},
                    "entryList", this);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(list_, 1);

  auto* target = ui::rightAlignedForm();
  auto* folder = readOnlyField(ui::pathToQt(ws.dataDir()), "targetField", this);
  folder->setMinimumWidth(500);
  target->addRow(QStringLiteral("Destino:"), folder);
  layout->addLayout(target);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progressBar"));
  // No range yet. listArchive sets it from the number of entries it finds.
  bar_->setValue(0);
  layout->addWidget(bar_);

  restore_ = ui::dialogButton("CANDADO2", "Restaurar", "Restaurar ficheros en la ruta indicada ", "restoreButton", this);
  exit_ = ui::dialogButton("SALIR", "Salir", " Salir ", "exitButton", this);
  layout->addLayout(ui::buttonRow({restore_, exit_}));
  connect(choose_, &QPushButton::clicked, this, &CopiasUnzipDialog::chooseArchive);
  // Finishing an edit, with Enter or by leaving the field, lists the archive whose name was typed.
  connect(archive_, &QLineEdit::editingFinished, this, &CopiasUnzipDialog::listArchive);
  connect(restore_, &QPushButton::clicked, this, &CopiasUnzipDialog::restore);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);

  std::error_code ec;
  // The error_code overload makes a failed check count as "not a file" instead of throwing. The
  // list is filled at start only when the remembered archive exists.
  if (fs::is_regular_file(lastManualArchive(ws), ec)) listArchive();
}

CopiasUnzipDialog::~CopiasUnzipDialog() = default;

void CopiasUnzipDialog::chooseArchive() {
  const std::optional<fs::path> chosen = ui_.openFile(kOpenArchiveTitle, homeFolder(), kZipFilter);
  // Unlike the backup dialog, cancelling here leaves the field and the list unchanged.
  if (!chosen) return;
  archive_->setText(ui::pathToQt(*chosen));
  listArchive();
}

void CopiasUnzipDialog::listArchive() {
  // The list and the count are cleared before any check. A missing path, a non-file or an
  // unreadable archive therefore leaves restore with zero entries.
  list_->clear();
  listed_ = 0;
  const fs::path archive = ui::pathFromQt(archive_->text().trimmed());
  std::error_code ec;
  if (archive.empty() || !fs::is_regular_file(archive, ec)) return;
  std::vector<zip::ZipEntry> entries;
  try {
    entries = zip::listEntries(archive);
  } catch (const zip::ZipError& e) {
    ui_.stop(e.what());
    return;
  }
  for (const zip::ZipEntry& e : entries) {
    const std::string bare = zip::bareName(e.name);
    // The folder column is the leading part of the entry name, up to the length of the name minus
    // the length of its bare name.
    const std::string folder = e.name.substr(0, e.name.size() - bare.size());
    auto* item = new QTreeWidgetItem(list_, {ui::toQt(bare), kilobytes(e.size), kilobytes(e.compressedSize),
                                             dateText(e.year, e.month, e.day, e.hour, e.minute), ui::toQt(folder)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  listed_ = entries.size();
  // The range is the entry count, at least 1 for the same busy-indicator reason as in the backup
  // dialog.
  bar_->setRange(0, std::max<int>(1, int(listed_)));
  bar_->setValue(0);
}

void CopiasUnzipDialog::restore() {
  const fs::path archive = ui::pathFromQt(archive_->text().trimmed());
  restore_->setEnabled(false);
  exit_->setEnabled(false);
  // The count listed in the dialog is handed to confirmAndRestore together with the lock. Its
  // result is kept for restored().
  restored_ = confirmAndRestore(ui_, ws_, lock_, archive, listed_, [this](const std::string&, int n) { step(bar_, n); });
  restore_->setEnabled(true);
  exit_->setEnabled(true);
  // Only a successful restore closes the dialog. After a refusal or a failure it stays open with
  // its buttons enabled again.
  if (restored_) accept();
}

void COPIASUNZIP(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock,
                 const std::string& communityTitle) {
  // The dialog runs modally. Its restored() result is not read here.
  CopiasUnzipDialog dialog(ui, ws, lock, communityTitle, parent);
  dialog.exec();
}

}  // namespace canalix::config
