// CREAGASTOS: the ledger screen (template GASTOS): the entries of one ledger
// year by date, coloured by type, with the year field and its spin buttons,
// the record counter, and the buttons that add, change, delete and print
// entries and open the concepts, groups and calculator.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "store/table_engine.h"
#include "ui/ui_port.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace canalix::ui {
class BrowseList;
}

namespace canalix::accounting {

class GastosBrowser : public QDialog {
  Q_OBJECT
 public:
  GastosBrowser(ui::UiPort& ui, store::Workspace& ws, int year, QWidget* parent = nullptr);
  ~GastosBrowser() override;
  GastosBrowser(const GastosBrowser&) = delete;
  GastosBrowser& operator=(const GastosBrowser&) = delete;

  ui::BrowseList* list() const { return list_; }
  QSpinBox* yearField() const { return year_; }
  QLabel* counter() const { return counter_; }
  const std::string& key() const { return key_; }
  const std::vector<std::string>& groups() const { return groups_; }
  const std::vector<std::string>& concepts() const { return concepts_; }

 public slots:
  void newEntry();
  void editEntry();
  void deleteEntry();
  void printLedger();
  // Shows the year `year`: FILTROANO, the counter, the list and the key of new entries.
  void showYear(int year);

 private:
  void afterChange();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  store::WorkArea& gastos_;
  std::string previous_;
  std::string key_;
  std::vector<std::string> groups_;
  std::vector<std::string> concepts_;
  ui::BrowseList* list_ = nullptr;
  QSpinBox* year_ = nullptr;
  QLabel* counter_ = nullptr;
};

// Opens the ledger on `year` and returns when the user leaves it.
void CREAGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year);

}  // namespace canalix::accounting
