// IMPRECAJA: the options of the cash book listing (first and last date, the
// kind of movements, daily subtotals), then the listing in its preview.
#pragma once

#include <QDialog>

#include "accounting/cash_book.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::accounting {

class CashListingDialog : public QDialog {
  Q_OBJECT

 public:
  // Both dates start as the date of the movement `caja` stands on.
  CashListingDialog(ui::UiPort& ui, store::WorkArea& caja, QWidget* parent = nullptr);
  CashListingDialog(const CashListingDialog&) = delete;
  CashListingDialog& operator=(const CashListingDialog&) = delete;

  ui::EditField* firstField() const { return first_; }
  ui::EditField* lastField() const { return last_; }
  QRadioButton* kindButton(CashKind kind) const { return kinds_[int(kind) - 1]; }
  QCheckBox* dailyBox() const { return daily_; }
  CashListingOptions options() const;
  // Where the listing's pages go; by default the modal preview.
  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }

 public slots:
  void print();

 private:
  ui::UiPort& ui_;
  store::WorkArea& caja_;
  output::TPrinter::PreviewSink previewSink_;
  ui::EditField* first_ = nullptr;
  ui::EditField* last_ = nullptr;
  QRadioButton* kinds_[3] = {};
  QCheckBox* daily_ = nullptr;
};

// IMPRIMECAJA from the browser: the options dialog, modal.
void cashBookListing(QWidget* parent, ui::UiPort& ui, store::WorkArea& caja,
                     const output::TPrinter::PreviewSink& sink = {});
// IMPRIMEARQUEO from the browser: the count `arqueo` stands on, in the preview.
void cashCountPrintout(ui::UiPort& ui, store::WorkArea& arqueo, const output::TPrinter::PreviewSink& sink = {});

}  // namespace canalix::accounting
