// BRWDATO: the screen that keeps the six small tables (groups, concepts, cash
// book, cash counts, users and the access log): the table as a list with
// "Nuevo", "Modificar", "Borrar", "Imprimir" and "Salir", each action handed to
// the table's own editor, deletion and listing.
#pragma once

#include <QDialog>
#include <string_view>

#include "accounting/dato_tables.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace canalix::ui {
class BrowseList;
}

namespace canalix::accounting {

class TableBrowser : public QDialog {
  Q_OBJECT

 public:
  // Shows the table of `config` (its area open in `ws`), which is made the
  // current area until the screen closes.
  TableBrowser(ui::UiPort& ui, store::Workspace& ws, const DatoTable& config, QWidget* parent = nullptr);
  ~TableBrowser() override;
  TableBrowser(const TableBrowser&) = delete;
  TableBrowser& operator=(const TableBrowser&) = delete;

  ui::BrowseList* list() const { return list_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* exitButton() const { return exit_; }
  QToolButton* cashCountButton() const { return cashCount_; }  // null but for the cash book
  QLabel* heading() const { return heading_; }

  // Where the code-table listing's pages go; by default the modal preview.
  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }

  // DOKEYCHECK: the Enter key (13) opens the editor of the current record
  // (nothing for the access log); true when the key was taken.
  bool DOKEYCHECK(int key);

 public slots:
  void newRecord();
  void editRecord();
  void deleteRecord();
  void printTable();

 private:
  void openEditor(bool isNew);
  void afterChange();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  const DatoTable& config_;
  store::WorkArea& area_;
  std::string previous_;  // the area current before the screen opened
  output::TPrinter::PreviewSink previewSink_;
  ui::BrowseList* list_ = nullptr;
  QLabel* heading_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* exit_ = nullptr;
  QToolButton* cashCount_ = nullptr;
};

// BRWDATO: opens the screen for `table` ("CODIGOS", "CONCEPTO", "CAJA",
// "ARQUEO", "USUARIOS" or "ACCESOS") and returns when it is closed.
void BRWDATO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view table);

}  // namespace canalix::accounting
