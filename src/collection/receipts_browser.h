// RECIBOSTODOS: the receipts browser (template RECIBOSTO), the working screen
// over the receipts of one year: one receipt number or the whole year, six
// orders, the payment state in colours, the selection the collection
// operations act on, the summary, the editors, deletion and the remittances.
// The rules are in receipts_browse.h; this screen binds them to the widgets.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "collection/receipts_browse.h"
#include "collection/remittance.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QTabBar;
class QAbstractButton;

namespace canalix::ui {
class BrowseList;
}

namespace canalix::collection {

class ReceiptsBrowser : public QDialog {
  Q_OBJECT

 public:
  // Requires: SOCIOS, PARCELAS, RECIBOS and FRECU2 open in `ws`. `year` is the
  // working year; `title` the community title, handed to the remittances.
  ReceiptsBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string title, QWidget* parent = nullptr);
  ~ReceiptsBrowser() override;
  ReceiptsBrowser(const ReceiptsBrowser&) = delete;
  ReceiptsBrowser& operator=(const ReceiptsBrowser&) = delete;

  enum class Button {
    kEdit, kDelete, kPrint, kPayments, kSelectAll, kSelectDebit, kSelectUnpaid, kSelectCurrent,
    kViewSelection, kSummary, kNorma19, kSepa, kExit, kReturns,
  };
  QAbstractButton* button(Button which) const { return buttons_.at(which); }
  ui::BrowseList* list() const { return list_; }
  QSpinBox* yearField() const { return year_; }
  QComboBox* filter() const { return filter_; }
  QTabBar* orderTabs() const { return tabs_; }
  QLabel* counter() const { return counter_; }
  QLabel* status() const { return status_; }
  QLabel* numberIndicator() const { return number_; }
  const ReceiptSelection& selection() const { return selection_; }
  // VERFICHERO of the remittances; tests replace it.
  void setAnnouncer(Announcer announcer) { announcer_ = std::move(announcer); }
  void setLockWait(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  void toggleCurrent();  // SELEREC
  void edit();
  void deleteReceipt();
  void summary();
  void norma19();
  void sepa();
  void viewSelection();

 protected:
  void done(int result) override;

 private:
  QWidget* buildHeading();
  QWidget* buildButtons();
  QAbstractButton* addButton(Button which, const char* text, const char* tip, std::string_view bitmap);
  void toggleAll(SelectAll which);
  void chooseFilter(int index);
  void stepYear(int year);
  void chooseOrder(int tab);
  void rowChanged();
  void afterOperation();
  void updateCounter();
  // IMPRIMIR over the selection, or the current receipt when it is empty.
  void printSelection();
  void updateSelectionButton();
  bool allOfYear() const;

  ui::UiPort& ui_;
  store::Workspace& ws_;
  int workingYear_;
  std::string title_;
  store::WorkArea& recibos_;
  store::WorkArea& socios_;
  ReceiptSelection selection_;
  Announcer announcer_;
  store::Sleeper sleep_;
  // What opening found, put back on closing.
  int sociosOrder_ = 0, recibosOrder_ = 0;
  uint32_t sociosRecord_ = 0, recibosRecord_ = 0;
  std::string currentAlias_;

  std::map<Button, QAbstractButton*> buttons_;
  ui::BrowseList* list_ = nullptr;
  QSpinBox* year_ = nullptr;
  QComboBox* filter_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* number_ = nullptr;
};

// Opens the receipts browser over `parent` until it is closed.
void RECIBOSTODOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, const std::string& title);

}  // namespace canalix::collection
