// The pending receipts screen (RECIBOSPEN): every receipt still owed, of
// every year, grouped by member with one colour per member, where the user
// selects receipts and prints their claims; the all-but dialog; and the
// claim dialog with its five settings. The rules are in pending_browse.h.
#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <vector>

#include "collection/claims.h"
#include "collection/pending_browse.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace canalix::ui {
class BrowseList;
class EditField;
}

namespace canalix::collection {

// The row background of the member at `position` (1, 2, 3...) of the member list.
QColor memberColour(int position);

inline constexpr std::string_view kClaimDialogTitle = "Imprimir reclamaciones de recibos pendientes de pago";

// PANTAPEN: the claim dialog over the selection's keys (UTF-8); its five
// settings are stored in the configuration when it closes, whichever button.
class ClaimDialog : public QDialog {
 public:
  ClaimDialog(ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& keys, QWidget* parent = nullptr);
  ClaimOptions options() const;
  QCheckBox* detailOnly() const { return detail_; }

 private:
  void showLetterFields();
  void store();
  ui::UiPort& ui_;
  store::Workspace& ws_;
  QCheckBox *detail_, *preWord_;
  QSpinBox* cuantos_;
  QDoubleSpinBox* importe2_;
  QLineEdit* template_;
  std::vector<QWidget*> letterFields_;
};

// ELIGESELE: which pending receipts "all but" leaves out, chosen between
// an issue date (choice 1) and a year with an issue date (choice 2).
class AllButDialog : public QDialog {
 public:
  // The defaults: the current receipt's issue date and year.
  AllButDialog(store::Date issued, int year, QWidget* parent = nullptr);
  AllBut choice() const;
  QRadioButton* choiceButton(int choice) const { return choice == 1 ? first_ : second_; }
  ui::EditField* dateField(int choice) const { return choice == 1 ? date1_ : date2_; }
  ui::EditField* yearField() const { return year_; }

 private:
  void enableChoice();
  QRadioButton *first_, *second_;
  ui::EditField *date1_, *year_, *date2_;
};

class PendingBrowser : public QDialog {
 public:
  // Requires: SOCIOS, PARCELAS, RECIBOS and FRECU2 open in `ws`. The tables
  // are given back as they were when the browser goes.
  PendingBrowser(ui::UiPort& ui, store::Workspace& ws, QWidget* parent = nullptr);
  ~PendingBrowser() override;
  PendingBrowser(const PendingBrowser&) = delete;
  PendingBrowser& operator=(const PendingBrowser&) = delete;

  enum class Button { kPrint, kSelectAll, kSelectMember, kSelectAllBut, kSelectCurrent, kViewSelection, kSummary,
                      kExit };
  QAbstractButton* button(Button which) const { return buttons_.at(which); }
  ui::BrowseList* list() const { return list_; }
  QLabel* counter() const { return counter_; }
  // The status labels: member, parcel, the member's count and amount owed.
  QLabel* status(int which) const { return status_[size_t(which)]; }
  const ReceiptSelection& selection() const { return selection_; }
  void toggleCurrent();  // SELEREC
  void toggleMember();   // SELERECP
  void toggleAll();      // SELERECT
  void allBut();         // SELERECR

 private:
  QAbstractButton* addButton(Button which, const char* text, const char* tip, std::string_view bitmap);
  void rowChanged();
  void selectionChanged();
  void printClaims();
  void summary();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  PendingReceipts pending_;
  ReceiptSelection selection_{pendingKey};
  std::map<Button, QAbstractButton*> buttons_;
  ui::BrowseList* list_ = nullptr;
  QLabel* counter_ = nullptr;
  std::array<QLabel*, 4> status_{};
};

}  // namespace canalix::collection
