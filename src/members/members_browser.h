// BROWSOCIOS: the members browser (template GENERAL), the main working screen.
// Three linked lists: the members of SOCIOS in the order of the chosen tab;
// below them the parcels of the current member; below those the receipts of
// the current parcel, with the amounts issued, paid and pending. From here
// the member, parcel and receipt editors open, records are deleted through
// BORRAREGISTRO and members are chosen for listings. The rules are in
// members_browse.h; this screen binds them to the widgets.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "members/members_browse.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/search_field.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

namespace canalix::ui {
class BrowseList;
}

namespace canalix::members {

inline constexpr std::string_view kBrowserTitle = "Socios, Parcelas y Recibos";

class MembersBrowser : public QDialog {
  Q_OBJECT

 public:
  // Requires: SOCIOS, PARCELAS, RECIBOS and FRECU2 open in `ws`. `year` is the
  // working year handed to new receipts; `community` locates member notes.
  MembersBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string community,
                 QWidget* parent = nullptr);
  ~MembersBrowser() override;
  MembersBrowser(const MembersBrowser&) = delete;
  MembersBrowser& operator=(const MembersBrowser&) = delete;

  // The buttons by what they do, for the screen's tests.
  enum class Button {
    kMemberNew,
    kMemberEdit,
    kMemberDelete,
    kMemberPrint,
    kMemberNotes,
    kExit,
    kSelectAll,
    kSelectCurrent,
    kViewSelection,
    kPrinterSetup,
    kConfiguration,
    kParcelNew,
    kParcelEdit,
    kParcelDelete,
    kParcelsAll,
    kReceiptNew,
    kReceiptEdit,
    kReceiptDelete,
    kReceiptPrint,
    kReceiptsPending,
    kCashBook,
    kReceiptsAll,
  };
  QWidget* button(Button which) const { return buttons_.at(which); }
  ui::BrowseList* members() const { return members_; }
  ui::BrowseList* parcels() const { return parcels_; }
  ui::BrowseList* receipts() const { return receipts_; }
  QTabBar* orderTabs() const { return tabs_; }
  QLineEdit* searchField() const { return search_; }
  QLabel* searchLabel() const { return searchLabel_; }
  QLabel* counter() const { return counter_; }
  QCheckBox* showInactive() const { return inactive_; }
  const MemberSelection& selection() const { return selection_; }
  // The information line's labels: "member", "surface", "parcels", "parcel",
  // "notActive", "issued", "paid", "pending" and their captions
  // "issuedCaption", "paidCaption", "pendingCaption".
  QLabel* info(const std::string& name) const { return info_.at(name); }

  // The waits between lock retries of the writes started here (tests pass one that does not sleep).
  void setLockWait(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  void newMember();
  void editMember();
  void deleteMember();
  void memberNotes();
  void toggleCurrent();  // SELECLI
  void toggleAll();      // SELECLIT
  void viewSelection();  // VERSELEFI
  void printMembers();   // IMPRIMIR for the selection, or the current member
  void newParcel();
  void editParcel();
  void deleteParcel();
  void newReceipt();
  void editReceipt();
  void deleteReceipt();
  void printReceipt();  // IMPRIMIRR for the current receipt

 private:
  QWidget* buildHeader();
  QWidget* buildMembers();
  QWidget* buildInformation();
  QWidget* buildParcels();
  QWidget* buildReceipts();
  QPushButton* pushButton(Button which, const char* text, const char* tip, std::string_view bitmap);
  QToolButton* toolButton(Button which, const char* tip, std::string_view bitmap);

  void chooseOrder(int tab);
  void inactiveToggled(bool show);
  // Refreshing on movement: a new member relinks parcels and receipts.
  void memberChanged();
  // A new parcel relinks only the receipts and the parcel's part of the line.
  void parcelChanged();
  void showMemberLine();
  void showParcelLine();
  void showReturnNote();
  void updateButtons();
  void updateCounter();
  // After a write: the lists read again, the area kept on its record.
  void refreshAll();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  const int year_;
  const std::string community_;
  store::WorkArea& socios_;
  store::WorkArea& parcelas_;
  store::WorkArea& recibos_;
  MemberSelection selection_;
  InformationLine line_;
  store::Sleeper sleep_;

  std::map<Button, QWidget*> buttons_;
  std::map<std::string, QLabel*> info_;
  ui::BrowseList* members_ = nullptr;
  ui::BrowseList* parcels_ = nullptr;
  ui::BrowseList* receipts_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLabel* searchLabel_ = nullptr;
  ui::SearchField* search_ = nullptr;
  QLabel* counter_ = nullptr;
  QCheckBox* inactive_ = nullptr;
  QLabel* inactiveLamp_ = nullptr;
};

// The column makers of the program's browse lists, shared with the other
// browsers. Widths are for the dialog font the lists were laid out in; they
// grow with the desktop's font and never cut a title or a value of `chars`.
namespace browse {
using ui::browse::date;
using ui::browse::number;
using ui::browse::picture;
using ui::browse::text;
// The payment method: the bank's picture for a direct debit, "M" for cash.
ui::BrowseColumn payment(const char* title);
// A receipt's row by its payment state: unpaid, paid owing the surcharge, paid.
ui::RowColours receiptColours(store::WorkArea& a);
}  // namespace browse

// VERSELEFI: the selection `entries` (table text) of `tableName` ("SOCIOS",
// "PARCELAS" or "RECIBOS") as a list with its count in the title, until Aceptar.
void VERSELEFI(QWidget* parent, const std::vector<std::string>& entries, std::string_view tableName);

// Opens the members browser over `parent` and returns when it is closed.
void BROWSOCIOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year,
                const std::string& community);

}  // namespace canalix::members
