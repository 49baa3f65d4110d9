// IMPRECLI: the member listing dialog (template LISTACLI). The chosen members
// are marked, the user picks the title, date, spacing, rules, preview, one of
// the three layouts and, for the second, its columns; the options are kept
// in the configuration whether the listing is printed or not; the listing
// (REPORTETRA) goes to the preview or the printer; the marks are cleared.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "members/member_listings.h"
#include "members/print_dialog_parts_qt.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

class MemberListingDialog : public QDialog {
  Q_OBJECT

 public:
  // `entries` are the selection's texts (table text), shown in a list.
  MemberListingDialog(const std::vector<std::string>& entries, const ListingOptions& options,
                      QWidget* parent = nullptr);
  ~MemberListingDialog() override;
  MemberListingDialog(const MemberListingDialog&) = delete;
  MemberListingDialog& operator=(const MemberListingDialog&) = delete;

  // The options as the dialog shows them now.
  ListingOptions options() const;

 public slots:
  void accept() override;

 private:
  void layoutChosen();

  ListingOptions initial_;
  output::PrintFont font_;
  std::unique_ptr<ListingHead> head_;
  std::vector<QRadioButton*> layouts_;
  std::vector<QCheckBox*> columns_;
};

// IMPRECLI over `parent` for the members `records` (their texts `entries`).
// `previewSink` receives a previewed listing instead of the preview window (tests).
void IMPRECLI(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
              const std::vector<uint32_t>& records, const output::TPrinter::PreviewSink& previewSink = {});

}  // namespace canalix::members
