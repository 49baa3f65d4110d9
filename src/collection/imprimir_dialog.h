// IMPRIMIR: the print dialog of the receipts browser over the receipt
// selection it is handed: the receipt form (IMPRIMERECIBOS), and the labels,
// yearly summaries and listing the dialog offers, with the four preview and
// sender flags kept in the configuration record when it closes.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "collection/receipt_printing.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace canalix::collection {

class ImprimirDialog : public QDialog {
  Q_OBJECT
 public:
  // `filter` is the browser's filter ("Todos" for a whole year); `selection`
  // the browser's selection, empty for the current receipt of RECIBOS.
  ImprimirDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& filter,
                 const std::vector<SelectedReceipt>& selection, QWidget* parent = nullptr);
  ~ImprimirDialog() override;
  ImprimirDialog(const ImprimirDialog&) = delete;
  ImprimirDialog& operator=(const ImprimirDialog&) = delete;

  // Where previewed receipts go; by default the preview window.
  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }
  const std::vector<SelectedReceipt>& selection() const { return selection_; }
  PrintFlags flags() const;

 public slots:
  void printReceipts();
  // IMPRESENAS over the holders of the selected receipts.
  void printLabels();
  // The year's summary, or its breakdown by concept, for the receipts' year;
  // RECIBOS is scoped again by the browser's filter on its receipt.
  void printSummary(bool breakdown);
  // IMPRIMELISTADO over the selected receipts.
  void printListing();
  void done(int result) override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::string filter_;
  std::vector<SelectedReceipt> selection_;
  output::TPrinter::PreviewSink previewSink_;
  QCheckBox* previewReceipts_ = nullptr;
  QCheckBox* previewSummaries_ = nullptr;
  QCheckBox* previewLabels_ = nullptr;
  QCheckBox* sender_ = nullptr;
};

// Opens the dialog and returns when it is closed.
void IMPRIMIR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& filter,
              const std::vector<SelectedReceipt>& selection);

// IMPRIMERECIBOS as a print job: the receipts of `records`, previewed or
// straight to the printer, under the document name of the current receipt.
void printReceiptsJob(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records, bool preview,
                      const output::TPrinter::PreviewSink& sink = {});

}  // namespace canalix::collection
