// IMPORTARLECTURAS: the reading-file import dialog (template IMPORTAPRN) and
// the imported-readings dialog (template LECTURAS) with its "Grabar lecturas
// en parcelas".
#pragma once

#include <QDialog>

#include "billing/readings_import.h"

class QLineEdit;
class QLabel;

namespace canalix::ui {
class BrowseList;
}

namespace canalix::billing {

class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  ImportDialog(ui::UiPort& ui, const ImportChoice& proposed, QWidget* parent = nullptr);
  ImportChoice choice() const;
  QLineEdit* fileField() const { return file_; }
  QLineEdit* numberField() const { return number_; }
  QLineEdit* folderField() const { return folder_; }

 private:
  ui::UiPort& ui_;
  QLineEdit* file_;
  QLineEdit* number_;
  QLineEdit* folder_;
};

class ImportedDialog : public QDialog {
  Q_OBJECT

 public:
  ImportedDialog(ui::UiPort& ui, store::Workspace& ws, const ReadingsTable& table, int number,
                 QWidget* parent = nullptr);
  ui::BrowseList* list() const { return list_; }
  QPushButton* saveButton() const { return save_; }

 private:
  ui::BrowseList* list_;
  QPushButton* save_;
};

// The import, the imported readings and their writing, over `parent`.
void IMPORTARLECTURAS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::billing
