// COPIASA, the settings of the automatic backups, and COPIAPREG, the
// question before an automatic backup; with the automatic backup itself as
// the shell and the bulk-writing screens call it, asking through COPIAPREG.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>

#include "config/backups.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace canalix::config {

class CopiasADialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: FRECU2 open.
  CopiasADialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent = nullptr);
  ~CopiasADialog() override;

  QLineEdit* folderField() const { return folder_; }
  QCheckBox* atStartBox() const { return atStart_; }
  QCheckBox* atExitBox() const { return atExit_; }
  QCheckBox* askBox() const { return ask_; }
  QPushButton* acceptButton() const { return accept_; }

 public slots:
  void chooseFolder();
  void save();  // "Aceptar"

 private:
  void enableAsk();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  QLineEdit* folder_;
  QCheckBox* atStart_;
  QCheckBox* atExit_;
  QCheckBox* ask_;
  QPushButton* accept_;
};

class CopiaPregDialog : public QDialog {
  Q_OBJECT

 public:
  CopiaPregDialog(ui::UiPort& ui, const AutoTarget& proposed, QWidget* parent = nullptr);
  ~CopiaPregDialog() override;

  QLineEdit* folderField() const { return folder_; }
  QLineEdit* nameField() const { return name_; }
  AutoTarget target() const;

 public slots:
  void chooseFolder();

 private:
  ui::UiPort& ui_;
  QLineEdit* folder_;
  QLineEdit* name_;
};

// The settings dialog.
void COPIASA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

// COPIASAUTO asking through COPIAPREG over `parent`. True when an archive was made.
bool automaticBackup(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, bool atStart, bool atExit, bool ask,
                     std::string_view suffix);
// The automatic backup at start ("E") or at exit ("S") with the settings of
// the configuration record.
bool automaticBackupAt(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view moment);
// The question of an automatic backup asked through COPIAPREG over `parent`.
AutoQuestion askOver(QWidget* parent, ui::UiPort& ui);
// The backup offered before receipts are generated ("AR" + receipt number)
// or imported readings are written ("AL" + the import's identifier).
bool backupBeforeWriting(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view kind,
                         std::string_view id);

}  // namespace canalix::config
