// The pending receipts screen (RECIBOSPEN): every receipt still owed, of
// every year, grouped by member with one colour per member, where the user
// selects receipts and prints their claims; and the claim dialog with its
// five settings.
#pragma once

#include <QDialog>
#include <set>
#include <vector>

#include "collection/claims.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace canalix::collection {

// The row background of the member at `position` (1, 2, 3...) of the member list.
QColor memberColour(int position);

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

class PendingBrowser : public QDialog {
 public:
  PendingBrowser(ui::UiPort& ui, store::Workspace& ws, QWidget* parent = nullptr);
  QTableWidget* table() const { return table_; }
  const std::vector<uint32_t>& selection() const { return selected_; }
  void toggleCurrent();  // SELEREC
  void toggleMember();   // SELERECP
  void toggleAll();      // SELERECT

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void fill();
  void paintRows();
  void rowChanged();
  void printClaims();
  std::string keyOf(uint32_t recno);
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::vector<uint32_t> records_;
  std::vector<std::string> members_;  // of each row
  std::vector<int> positions_;        // member position of each row
  std::vector<uint32_t> selected_;
  QTableWidget* table_;
  QLabel *member_, *parcel_, *count_, *owed_, *counter_;
};

}  // namespace canalix::collection
