/*
 * A dialog for the receipt that RECIBOS stands on offers two prints, each with its own preview
 * box. The receipt prints through the injected ReceiptPrinter, and the parcel's annual summary
 * prints through TPrinter and IMPRIMESOCUADRO. The constructor reads the year and parcel number
 * from the current RECIBOS record once, so later moves of that work area do not change what the
 * summary prints. The preview boxes start from the configuration record and are written back in
 * done, which accept, reject and close all reach.
 */
#include "members/receipt_print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "members/annual_summary.h"
#include "members/print_dialog_parts_qt.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "shell/main_window.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {

ReceiptPrintDialog::ReceiptPrintDialog(ui::UiPort& ui, store::Workspace& ws, std::vector<uint32_t> records,
                                       ReceiptPrinter printReceipts, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), records_(std::move(records)), printer_(std::move(printReceipts)) {
  setObjectName("IMPRIMIRS");
  const store::WorkArea& r = ws_.area("RECIBOS");
  // Year and parcel number are kept as the raw table text that printSummary hands to
  // IMPRIMESOCUADRO.
  ano_ = r.getText("Ano");
  numparcela_ = r.getText("Numparcela");
  // The title trims and joins the parcel number and name, e.g. "  12" and "Huerta " give "12 -
  // Huerta", then converts them from CP-1252.
  setWindowTitle(ui::toQt(output::utf8FromCp1252(output::ALLTRIM(numparcela_) + " - " +
                                                 output::ALLTRIM(r.getText("Parcela")))));
  const store::WorkArea& f = config::configurationRecord(ws_);

  auto* layout = new QVBoxLayout(this);
  auto* receipt = new QLabel(ui::toQt(output::utf8FromCp1252("Recibo " + r.getText("NumRecibo") + "/" + ano_)), this);
  receipt->setObjectName("receipt");
  QFont big = receipt->font();
  big.setBold(true);
  // The receipt heading is bold and 1.3 times the default point size.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  receipt->setFont(big);
  layout->addWidget(receipt);

  // Factory for the two wide, left-aligned action buttons; setAutoDefault(false) stops focus from
  // making either one the Enter default.
  const auto button = [this](const char* name, const char* text, const char* tip, const char* bitmap) {
    auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), this);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(tip));
    b->setAutoDefault(false);
    b->setMinimumWidth(190);
    b->setStyleSheet("text-align: left; padding: 4px 10px;");
    return b;
  };
  auto* receipts = button("printReceipts", "Imprimir recibo", " Imprimir el recibo ", "PRINT");
  auto* summary = button("printSummary", "Resumen anual", " Resumen anual de los recibos de la parcela ", "RESUMEN");
  connect(receipts, &QPushButton::clicked, this, &ReceiptPrintDialog::printReceipts);
  connect(summary, &QPushButton::clicked, this, &ReceiptPrintDialog::printSummary);
  previewReceipts_ = new QCheckBox("Previsualizar", this);
  previewReceipts_->setObjectName("PreviReSo");
  previewReceipts_->setChecked(f.getLogical("PreviReSo"));
  previewSummary_ = new QCheckBox("Previsualizar", this);
  previewSummary_->setObjectName("PreviCuSo");
  previewSummary_->setChecked(f.getLogical("PreviCuSo"));
  // Each print button shares a row with its own preview box, and the trailing stretch keeps both
  // at the left.
  for (auto [b, c] : {std::pair{receipts, previewReceipts_}, std::pair{summary, previewSummary_}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(b);
    row->addWidget(c);
    row->addStretch(1);
    layout->addLayout(row);
  }
  addExitRow(layout, this);
}

ReceiptPrintDialog::~ReceiptPrintDialog() = default;

void ReceiptPrintDialog::printReceipts() {
  // With no printer function injected, the button only shows the later-version notice.
  if (!printer_) {
    ui_.info(shell::kLaterNotice, "Imprimir recibo");
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  printer_(previewReceipts_->isChecked(), records_);
  QApplication::restoreOverrideCursor();
}

void ReceiptPrintDialog::printSummary() {
  output::TPrinter printer(ui_);
  // A preview sink, when one has been set, is passed to the TPrinter before printing begins.
  if (previewSink_) printer.setPreviewSink(previewSink_);
  // When PRINTBEGIN returns false nothing is printed and PRINTEND is not called.
  if (!printer.PRINTBEGIN(std::string(kSummaryDocument), false, previewSummary_->isChecked(), {}, /*modal=*/true))
    return;
  IMPRIMESOCUADRO(printer, ws_, ano_, numparcela_);
  printer.PRINTEND();
}

void ReceiptPrintDialog::done(int result) {
  // The box states are saved whether the dialog was accepted or rejected, so the next opening
  // starts with the same choices.
  const bool receipts = previewReceipts_->isChecked(), summary = previewSummary_->isChecked();
  ui::writeRecord(ui_, config::configurationRecord(ws_), [&](store::WorkArea& f) {
    f.put("PreviReSo", receipts);
    f.put("PreviCuSo", summary);
  });
  QDialog::done(result);
}

void IMPRIMIRR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, ReceiptPrinter printReceipts) {
  store::WorkArea& recibos = ws.area("RECIBOS");
  // At end of file no receipt is current, so no dialog opens.
  if (recibos.Eof()) return;
  // The dialog gets a single record, the current RECNO of RECIBOS.
  ReceiptPrintDialog dialog(ui, ws, {recibos.RECNO()}, std::move(printReceipts), parent);
  dialog.exec();
}

}  // namespace canalix::members
