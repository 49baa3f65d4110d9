// PARCELASTODAS: the parcels and readings browser (template PARCELASTO),
// from which readings are entered parcel by parcel or for a selection,
// imported from a reading file, and from which a period's receipts are
// generated.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "members/members_browse.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QAbstractButton;

namespace canalix::ui {
class BrowseList;
class SearchField;
}

namespace canalix::billing {

inline constexpr std::string_view kParcelsHelpTopic = "05. Parcelas";

// The order tabs of "PARCELAS".
std::span<const members::OrderTab> parcelOrderTabs();

class ParcelsBrowser : public QDialog {
  Q_OBJECT

 public:
  // Requires: SOCIOS, PARCELAS, RECIBOS and FRECU2 open in `ws`.
  ParcelsBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string community, QWidget* parent = nullptr);
  ~ParcelsBrowser() override;
  ParcelsBrowser(const ParcelsBrowser&) = delete;
  ParcelsBrowser& operator=(const ParcelsBrowser&) = delete;

  enum class Button { kEdit, kEditNext, kPrint, kImport, kGenerate, kSelectAll, kSelectCurrent, kViewSelection,
                      kNew, kDelete, kExit };
  QAbstractButton* button(Button which) const { return buttons_.at(which); }
  ui::BrowseList* list() const { return list_; }
  QCheckBox* inactiveBox() const { return inactive_; }
  QLabel* counter() const { return counter_; }
  QLabel* information() const { return info_; }
  QTabBar* orderTabs() const { return tabs_; }
  QLineEdit* searchField() const;
  QLabel* searchLabel() const { return searchLabel_; }
  const members::MemberSelection& selection() const { return selection_; }

 private:
  QAbstractButton* makeButton(Button which, const char* caption, const char* tip, std::string_view bitmap);
  void edit(bool goNext);
  void importReadings();
  void generate();
  void toggleCurrent();
  void toggleAll();
  void showInactive(bool show);
  void refreshAll();
  void showInformation();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  int year_;
  std::string community_;
  store::WorkArea& parcelas_;
  store::WorkArea& socios_;
  // What the browser puts back when it closes.
  int sociosOrder_ = 0;
  uint32_t sociosRecno_ = 0;
  int parcelasOrder_ = 0;
  uint32_t parcelasRecno_ = 0;
  std::string previousAlias_;
  std::string member_;  // the member current at opening
  members::MemberSelection selection_{"Numparcela", "Parcela"};
  std::map<Button, QAbstractButton*> buttons_;
  ui::BrowseList* list_ = nullptr;
  QCheckBox* inactive_ = nullptr;
  QLabel* lamp_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* info_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLabel* searchLabel_ = nullptr;
  ui::SearchField* search_ = nullptr;
};

// Opens the browser over `parent`.
void PARCELASTODAS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, const std::string& community);

}  // namespace canalix::billing
