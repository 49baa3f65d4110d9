// RECIBO: the receipt editor. It creates a single receipt by hand, corrects
// one and records its payment, showing the receipt calculation live while
// the user types. The rules (which field may change, the checks, the saves,
// the cash-book entry) are the operations of receipt_record.h; the dialog
// binds the fields and shows the result.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "billing/receipt_record.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace canalix::ui {
class EditField;
}

namespace canalix::billing {

// What the SEPA-data button opens: the SEPA dialog on the receipt RECIBOS
// stands on, given the account on screen (table text). The caller sets it;
// without it the button does nothing.
using SepaDataHook = std::function<void(const std::string& account)>;

class ReceiptDialog : public QDialog {
  Q_OBJECT

 public:
  // A new receipt (`isNew`) of the member SOCIOS stands on and the parcel
  // PARCELAS stands on, in the working year `year`; otherwise the receipt
  // RECIBOS stands on. The configuration is read from FRECU2.
  ReceiptDialog(ui::UiPort& ui, store::Workspace& ws, std::string_view title, bool isNew, int year,
                QWidget* parent = nullptr);
  ~ReceiptDialog() override;
  ReceiptDialog(const ReceiptDialog&) = delete;
  ReceiptDialog& operator=(const ReceiptDialog&) = delete;

  void setSepaDataHook(SepaDataHook hook) { sepaHook_ = std::move(hook); }
  // The waits between the lock retries of the save (5 seconds in all); empty
  // sleeps for real. Tests pass one that does not sleep.
  void setLockWait(store::Sleeper sleep) { sleep_ = std::move(sleep); }

  // The values as the dialog holds them now.
  const ReceiptValues& values() const { return values_; }
  // True once Aceptar has written the record.
  bool saved() const { return saved_; }

 public slots:
  // Aceptar: the fields are checked, the account checked once more, the
  // receipt saved; on a refusal the dialog stays open.
  void accept() override;

 private:
  QWidget* buildHolder();
  QWidget* buildReceipt();
  QWidget* buildParcel();
  QWidget* buildTariff();
  QWidget* buildBreakdown();
  QWidget* buildPayment();
  QWidget* buildMethod();

  ui::EditField* edit(std::string_view name, std::string_view picture = {});
  ui::EditField* shown(std::string_view name, std::string_view picture);

  EditorState state() const;
  void changed(const std::string& name, ui::EditField* field);
  // The calculation over the values on screen, shown; with `typing`, the
  // number being typed into that field is taken without being stored.
  void recalculate(ui::EditField* typing = nullptr);
  void showAmounts(const ReceiptValues& onScreen, bool recalculated);
  // The additional charges' fields shown again from the values, after a
  // recalculation has cleared those without a price.
  void showCharges();
  void applyRules();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  bool isNew_;
  bool modifiable_;
  bool paidOnOpen_;
  uint32_t recno_ = 0;
  SurchargeSchedule schedule_;
  ReceiptValues values_;
  ReceiptAmounts amounts_;
  bool recalculated_ = false;
  bool saved_ = false;
  SepaDataHook sepaHook_;
  store::Sleeper sleep_;

  std::map<std::string, ui::EditField*> fields_;                  // by upper-case field name
  std::vector<std::pair<ui::EditField*, std::string>> computed_;  // with their pictures
  QButtonGroup* pago_ = nullptr;
  QCheckBox* lRecargo_ = nullptr;
  QPushButton* sepa_ = nullptr;
  QLabel* deadline_ = nullptr;
  QLabel* percentSign_ = nullptr;
  std::vector<QWidget*> modelA_;
  std::vector<QWidget*> modelB_;
  QTableWidget* breakdown_ = nullptr;
};

// Opens RECIBO over `parent` (title "Alta de nuevo recibo" or "Modificar
// recibo") and saves the receipt when the user accepts. True when saved.
bool RECIBO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view title, bool isNew,
            int year, SepaDataHook sepaHook = {});

}  // namespace canalix::billing
