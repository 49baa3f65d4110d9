// COPIASZIP and COPIASUNZIP: the manual backup of the data folder into a ZIP
// archive and the restore of one, each a dialog over the operations of
// backups.h. Both close the program's tables while they are open and reopen
// them when they close (the restore through the reorganisation).
#pragma once

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "config/backups.h"
#include "store/data_dir_lock.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QToolButton;

namespace canalix::config {

class CopiasZipDialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: the tables open; they are closed until the dialog is destroyed.
  CopiasZipDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& communityTitle,
                  QWidget* parent = nullptr);
  ~CopiasZipDialog() override;

  QLineEdit* archiveField() const { return archive_; }
  QTreeWidget* fileList() const { return list_; }
  QPushButton* backupButton() const { return backup_; }
  QPushButton* chooseButton() const { return choose_; }
  // The archive name when the dialog closes, remembered in `Rutazip`.
  std::filesystem::path lastArchive() const { return lastArchive_; }

 public slots:
  void chooseArchive();  // "..."
  void makeBackup();     // "Respaldar"

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::vector<DataFile> files_;
  QLineEdit* archive_;
  QTreeWidget* list_;
  QProgressBar* bar_;
  QPushButton* choose_;
  QPushButton* backup_;
  QPushButton* exit_;
  std::filesystem::path lastArchive_;
};

class CopiasUnzipDialog : public QDialog {
  Q_OBJECT

 public:
  CopiasUnzipDialog(ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock, const std::string& communityTitle,
                    QWidget* parent = nullptr);
  ~CopiasUnzipDialog() override;

  QLineEdit* archiveField() const { return archive_; }
  QTreeWidget* entryList() const { return list_; }
  QPushButton* restoreButton() const { return restore_; }
  bool restored() const { return restored_; }

 public slots:
  void chooseArchive();  // "..."
  void listArchive();    // lists the entries of the archive named in the field
  void restore();        // "Restaurar"

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  store::DataDirLock& lock_;
  QLineEdit* archive_;
  QTreeWidget* list_;
  QProgressBar* bar_;
  QPushButton* choose_;
  QPushButton* restore_;
  QPushButton* exit_;
  size_t listed_ = 0;
  bool restored_ = false;
};

// The manual backup: the dialog, then the tables reopened and the last
// archive stored in `Rutazip` under the record lock.
void COPIASZIP(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& communityTitle);
// The restore dialog. The tables are open again when it returns.
void COPIASUNZIP(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock,
                 const std::string& communityTitle);

}  // namespace canalix::config
