// IMPRIMELISTADO: the receipt listing dialog (template LISTAREC). The chosen
// receipts are marked, the user picks the title, date, spacing, grid, preview
// and the columns; the options are kept in the configuration whether the
// listing is printed or not; the listing (REPORTEREC) goes to the preview or
// the printer; the marks are cleared.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/receipt_listing.h"
#include "members/print_dialog_parts_qt.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;

namespace canalix::ui {
class EditField;
}

namespace canalix::collection {

class ReceiptListingDialog : public QDialog {
  Q_OBJECT

 public:
  // `entries` are the selection's keys (table text), shown in a list.
  ReceiptListingDialog(const std::vector<std::string>& entries, const ReceiptListingOptions& options,
                       QWidget* parent = nullptr);
  ~ReceiptListingDialog() override;
  ReceiptListingDialog(const ReceiptListingDialog&) = delete;
  ReceiptListingDialog& operator=(const ReceiptListingDialog&) = delete;

  ReceiptListingOptions options() const;

 public slots:
  void accept() override;

 private:
  ReceiptListingOptions initial_;
  output::PrintFont font_;
  std::unique_ptr<members::ListingHead> head_;
  std::vector<std::pair<QCheckBox*, bool ReceiptListingOptions::*>> switches_;
};

// IMPRIMELISTADO over `parent` for the receipts `records` (their keys `entries`).
// `previewSink` receives a previewed listing instead of the preview window (tests).
void IMPRIMELISTADO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
                    const std::vector<uint32_t>& records, const output::TPrinter::PreviewSink& previewSink = {});

}  // namespace canalix::collection
