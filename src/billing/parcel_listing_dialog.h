// IMPREPAR: the parcel listing dialog (template LISTAPAR) over the parcels
// marked for it, then the listing in preview or on the printer.
#pragma once

#include <QDialog>
#include <vector>

#include "billing/parcel_listing.h"
#include "output/page_printer_qt.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace canalix::billing {

class ParcelListingDialog : public QDialog {
  Q_OBJECT

 public:
  ParcelListingDialog(const ListingOptions& options, const std::vector<std::string>& entries, QWidget* parent = nullptr);
  ListingOptions options() const;
  QRadioButton* layoutButton(int layout) const { return layouts_[size_t(layout - 1)]; }
  QCheckBox* columnBox(int i) const { return columns_[size_t(i)]; }

 private:
  void enableColumns();
  ListingOptions base_;
  QLineEdit* title_;
  QCheckBox* doubleSpacing_;
  QCheckBox* grid_;
  QCheckBox* preview_;
  std::vector<QRadioButton*> layouts_;
  std::vector<QCheckBox*> columns_;
};

// The listing of `records` of PARCELAS (the current parcel when empty): in
// the preview (sent to `previewSink` when one is given) when the dialog's
// preview is ticked, otherwise straight to the printer.
void IMPREPAR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
              const std::vector<std::string>& entries, const output::TPrinter::PreviewSink& previewSink = {});

}  // namespace canalix::billing
