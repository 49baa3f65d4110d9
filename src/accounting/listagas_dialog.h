// LISTAGASTOS: the ledger's print dialog (template LISTAGAS): the summary per
// group or the detailed listing of expenses or income, for the ledger year
// or a date range (of that year or of every year), with its options kept in
// the configuration record when it closes.
#pragma once

#include <QDialog>
#include <string>

#include "accounting/ledger.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::accounting {

class ListaGasDialog : public QDialog {
  Q_OBJECT
 public:
  ListaGasDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& key, QWidget* parent = nullptr);
  ~ListaGasDialog() override;
  ListaGasDialog(const ListaGasDialog&) = delete;
  ListaGasDialog& operator=(const ListaGasDialog&) = delete;

  // Where previewed pages go; by default the preview window.
  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }
  LedgerReport report() const;
  LedgerPrintFlags flags() const;

 public slots:
  void print();
  void done(int result) override;

 private:
  void enable();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::string key_;
  std::string community_;
  output::TPrinter::PreviewSink previewSink_;
  QRadioButton* summary_ = nullptr;
  QRadioButton* detail_ = nullptr;
  QRadioButton* expenses_ = nullptr;
  QRadioButton* income_ = nullptr;
  QRadioButton* wholeYear_ = nullptr;
  QRadioButton* range_ = nullptr;
  ui::EditField* from_ = nullptr;
  ui::EditField* to_ = nullptr;
  QCheckBox* allYears_ = nullptr;
  QCheckBox* twoLines_ = nullptr;
  QCheckBox* cellRules_ = nullptr;
  QCheckBox* preview_ = nullptr;
};

// Opens the dialog and, on "Imprimir", prints.
void LISTAGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& key);

// REPORTEGAST: the chosen printout, the summary always to its preview, the
// detail to the preview or straight to the printer.
void REPORTEGAST(ui::UiPort& ui, store::Workspace& ws, const LedgerReport& report, bool preview,
                 const output::TPrinter::PreviewSink& sink = {});

}  // namespace canalix::accounting
