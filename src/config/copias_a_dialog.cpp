// The automatic backups' dialogs: the settings and the question.
#include "config/copias_a_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "store/julian.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::config {

namespace fs = std::filesystem;

namespace {

// The "..." button beside each folder field; its icon is cleared, so only its text shows.
QPushButton* folderButton(QWidget* parent) {
  auto* button = ui::dialogButton("COPIAS", "...", "Seleccionar unidad/carpeta de destino del fichero", "folderButton", parent);
  button->setIcon(QIcon());
  return button;
}

// The folder chooser, starting in `current` or else the home folder; the
// field keeps its text when the user cancels.
void pickFolder(ui::UiPort& ui, QLineEdit* field) {
  // Starts from the field's trimmed text; an empty text, a path that is not a folder, or a
  // filesystem error caught in `ec`, all fall back to HOME.
  fs::path start = ui::pathFromQt(field->text().trimmed());
  std::error_code ec;
  if (start.empty() || !fs::is_directory(start, ec)) {
    const char* home = std::getenv("HOME");
    // Without HOME the current working folder is used.
    start = home ? fs::path(home) : fs::current_path();
  }
  // chooseFolder gives an empty optional on cancel, and then the field is left as it was.
  if (const auto chosen = ui.chooseFolder(kFolderChooserTitle, start)) field->setText(ui::pathToQt(*chosen));
}

// Plain text so the community name is never read as markup, and selectable so the example can be
// copied.
QLabel* exampleLabel(const std::string& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(ui::toQt(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QString::fromLatin1(objectName));
  label->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 128); }"));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// ---- COPIASA ----

CopiasADialog::CopiasADialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  setWindowTitle(ui::toQt(kAutoSettingsTitle));
  setModal(true);
  // The settings are read once, when the dialog is built; later changes by others are not
  // reloaded.
  const AutoSettings settings = readAutoSettings(ws);
  const std::string community = communityName(ws);
  const store::Date today = store::today();

  auto* layout = new QVBoxLayout(this);
  auto* form = ui::rightAlignedForm();
  folder_ = new QLineEdit(ui::toQt(settings.folder), this);
  folder_->setObjectName(QStringLiteral("folderField"));
  folder_->setMinimumWidth(420);
  auto* choose = folderButton(this);
  form->addRow(ui::captionFor("&Carpeta de las copias:", folder_), ui::widgetRow({folder_, choose}));
  atStart_ = new QCheckBox(QStringLiteral("Realizar copia al &entrar en el programa"), this);
  atStart_->setObjectName(QStringLiteral("atStartBox"));
  atStart_->setChecked(settings.atStart);
  atExit_ = new QCheckBox(QStringLiteral("Realizar copia al &salir del programa"), this);
  atExit_->setObjectName(QStringLiteral("atExitBox"));
  atExit_->setChecked(settings.atExit);
  ask_ = new QCheckBox(QStringLiteral("&Preguntar antes de realizar cada copia"), this);
  ask_->setObjectName(QStringLiteral("askBox"));
  ask_->setChecked(settings.ask);
  form->addRow(QString(), atStart_);
  form->addRow(QString(), atExit_);
  form->addRow(QString(), ask_);
  // Both examples use the community name and today's date fixed at opening, with "E" for entering
  // and "S" for leaving.
  form->addRow(QStringLiteral("Ejemplo al entrar:"),
               exampleLabel(automaticArchiveStem(community, today, "E"), "startExample", this));
  form->addRow(QStringLiteral("Ejemplo al salir:"),
               exampleLabel(automaticArchiveStem(community, today, "S"), "exitExample", this));
  layout->addLayout(form);

  accept_ = ui::dialogButton("ACEPTAR", "Aceptar", "Salir y guardar los cambios", "acceptButton", this);
  auto* cancel = ui::dialogButton("CANCELAR", "Cancelar", "Cancelar el proceso", "cancelButton", this);
  accept_->setDefault(true);
  layout->addLayout(ui::buttonRow({accept_, cancel}));

  connect(choose, &QPushButton::clicked, this, &CopiasADialog::chooseFolder);
  connect(atStart_, &QCheckBox::toggled, this, &CopiasADialog::enableAsk);
  connect(atExit_, &QCheckBox::toggled, this, &CopiasADialog::enableAsk);
  connect(accept_, &QPushButton::clicked, this, &CopiasADialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Called once after the connections so that the ask box starts enabled or not to match the
  // loaded boxes.
  enableAsk();
}

CopiasADialog::~CopiasADialog() = default;

// Ask is enabled only while at least one moment makes a copy; disabling keeps its checked state,
// and save stores it anyway.
void CopiasADialog::enableAsk() { ask_->setEnabled(atStart_->isChecked() || atExit_->isChecked()); }

void CopiasADialog::chooseFolder() { pickFolder(ui_, folder_); }

void CopiasADialog::save() {
  // The folder is trimmed before saving; saveAutoSettings decides whether it is accepted.
  const AutoSettings settings{ui::fromQt(folder_->text().trimmed()), atStart_->isChecked(), atExit_->isChecked(),
                              ask_->isChecked()};
  // On success the dialog closes as accepted. When refused with an empty folder the focus returns
  // to that field; any other refusal leaves the dialog open as it is.
  if (saveAutoSettings(ui_, ws_, settings)) {
    accept();
  } else if (settings.folder.empty()) {
    folder_->setFocus();
  }
}

void COPIASA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  CopiasADialog dialog(ui, ws, parent);
  // The result of exec is not used, because save has already written the settings.
  dialog.exec();
}

// ---- COPIAPREG ----

CopiaPregDialog::CopiaPregDialog(ui::UiPort& ui, const AutoTarget& proposed, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setWindowTitle(ui::toQt(kAutoAskTitle));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = ui::rightAlignedForm();
  folder_ = new QLineEdit(ui::pathToQt(proposed.folder), this);
  folder_->setObjectName(QStringLiteral("folderField"));
  folder_->setMinimumWidth(420);
  auto* choose = folderButton(this);
  form->addRow(ui::captionFor("&Carpeta:", folder_), ui::widgetRow({folder_, choose}));
  name_ = new QLineEdit(ui::toQt(proposed.name), this);
  name_->setObjectName(QStringLiteral("nameField"));
  name_->setMinimumWidth(420);
  form->addRow(ui::captionFor("&Fichero:", name_), name_);
  layout->addLayout(form);
  auto* accept = ui::dialogButton("ACEPTAR", "Aceptar", "Realizar copia de seguridad", "acceptButton", this);
  auto* cancel = ui::dialogButton("CANCELAR", "Cancelar", "Cancelar el proceso", "cancelButton", this);
  accept->setDefault(true);
  layout->addLayout(ui::buttonRow({accept, cancel}));
  connect(choose, &QPushButton::clicked, this, &CopiaPregDialog::chooseFolder);
  // Accept only closes the dialog; the caller reads target() afterwards, while the dialog still
  // exists.
  connect(accept, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CopiaPregDialog::~CopiaPregDialog() = default;

void CopiaPregDialog::chooseFolder() { pickFolder(ui_, folder_); }

AutoTarget CopiaPregDialog::target() const {
  // Both fields are trimmed and passed on as they are, empty or not.
  return {ui::pathFromQt(folder_->text().trimmed()), ui::fromQt(name_->text().trimmed())};
}

bool automaticBackup(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, bool atStart, bool atExit, bool ask,
                     std::string_view suffix) {
  // The question shows the proposed folder and name; a cancel gives nullopt to COPIASAUTO, and an
  // accept gives the edited target.
  const AutoQuestion question = [&](const AutoTarget& proposed) -> std::optional<AutoTarget> {
    CopiaPregDialog dialog(ui, proposed, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.target();
  };
  return COPIASAUTO(ui, ws, atStart, atExit, ask, suffix, question);
}

bool automaticBackupAt(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view moment) {
  // The stored moments and the ask flag are read afresh on each call, and `moment` is passed as
  // the suffix.
  const AutoSettings s = readAutoSettings(ws);
  return automaticBackup(parent, ui, ws, s.atStart, s.atExit, s.ask, moment);
}

AutoQuestion askOver(QWidget* parent, ui::UiPort& ui) {
  // The returned function keeps a reference to `ui`, so it must not be called after `ui` is gone.
  return [parent, &ui](const AutoTarget& proposed) -> std::optional<AutoTarget> {
    CopiaPregDialog dialog(ui, proposed, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.target();
  };
}

// Forwards to the config overload that takes the ui port, with askOver as its question.
bool backupBeforeWriting(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view kind,
                         std::string_view id) {
  // The operation gives the caller's work areas back as they were.
  return config::backupBeforeWriting(ui, ws, kind, id, askOver(parent, ui));
}

}  // namespace canalix::config
