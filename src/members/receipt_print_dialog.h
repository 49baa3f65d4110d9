// IMPRIMIRR (template IMPRIMIRS): what the members browser prints for the
// current receipt: the receipt itself and the annual summary of its parcel
// (IMPRIMESOCUADRO), each previewed on request; the two preview choices are
// kept in the configuration (PreviReSo, PreviCuSo) when it closes.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;

namespace canalix::members {

// Prints the receipts `records` of RECIBOS, previewed when `preview`.
using ReceiptPrinter = std::function<void(bool preview, const std::vector<uint32_t>& records)>;

class ReceiptPrintDialog : public QDialog {
  Q_OBJECT

 public:
  // For the receipts `records` of RECIBOS; the title names the receipt
  // RECIBOS stands on. Without `printReceipts` the receipt button says that
  // the printing of receipts comes in a later version.
  ReceiptPrintDialog(ui::UiPort& ui, store::Workspace& ws, std::vector<uint32_t> records,
                     ReceiptPrinter printReceipts = {}, QWidget* parent = nullptr);
  ~ReceiptPrintDialog() override;
  ReceiptPrintDialog(const ReceiptPrintDialog&) = delete;
  ReceiptPrintDialog& operator=(const ReceiptPrintDialog&) = delete;

  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }

 public slots:
  void printReceipts();
  void printSummary();
  void done(int result) override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::vector<uint32_t> records_;
  ReceiptPrinter printer_;
  output::TPrinter::PreviewSink previewSink_;
  std::string ano_, numparcela_;
  QCheckBox* previewReceipts_ = nullptr;
  QCheckBox* previewSummary_ = nullptr;
};

// Opens the dialog over `parent` for the receipt RECIBOS stands on.
void IMPRIMIRR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, ReceiptPrinter printReceipts = {});

}  // namespace canalix::members
