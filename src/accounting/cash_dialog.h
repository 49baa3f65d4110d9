// The editors of the cash book and the cash counts: a movement (dialog
// PANCAJA: type, date, amount, concept, customer or supplier, the background
// light blue for money in and light red for money out) and a count (dialog
// ARQUEO: how many of each banknote and coin, the cheques and the date).
#pragma once

#include <QDialog>
#include <array>

#include "accounting/cash_book.h"
#include "accounting/dato_tables.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::accounting {

class CashEntryDialog : public QDialog {
  Q_OBJECT

 public:
  CashEntryDialog(ui::UiPort& ui, store::WorkArea& caja, const QString& title, bool isNew,
                  QWidget* parent = nullptr);
  CashEntryDialog(const CashEntryDialog&) = delete;
  CashEntryDialog& operator=(const CashEntryDialog&) = delete;

  QRadioButton* inButton() const { return in_; }
  QRadioButton* outButton() const { return out_; }
  ui::EditField* dateField() const { return date_; }
  ui::EditField* amountField() const { return amount_; }
  ui::EditField* conceptField() const { return concept_; }
  ui::EditField* customerField() const { return customer_; }
  bool saved() const { return saved_; }

 public slots:
  void accept() override;

 private:
  int tipo() const;
  void paintType();

  ui::UiPort& ui_;
  store::WorkArea& caja_;
  bool isNew_;
  bool saved_ = false;
  QRadioButton* in_ = nullptr;
  QRadioButton* out_ = nullptr;
  ui::EditField* date_ = nullptr;
  ui::EditField* amount_ = nullptr;
  ui::EditField* concept_ = nullptr;
  ui::EditField* customer_ = nullptr;
};

class CashCountDialog : public QDialog {
  Q_OBJECT

 public:
  CashCountDialog(ui::UiPort& ui, store::WorkArea& arqueo, const QString& title, bool isNew,
                  QWidget* parent = nullptr);
  CashCountDialog(const CashCountDialog&) = delete;
  CashCountDialog& operator=(const CashCountDialog&) = delete;

  ui::EditField* noteField(int i) const { return notes_[i]; }
  ui::EditField* coinField(int i) const { return coins_[i]; }
  ui::EditField* chequesField() const { return cheques_; }
  ui::EditField* chequeAmountField() const { return chequeAmount_; }
  ui::EditField* dateField() const { return date_; }
  bool saved() const { return saved_; }

 public slots:
  void accept() override;

 private:
  ui::UiPort& ui_;
  store::WorkArea& arqueo_;
  bool isNew_;
  bool saved_ = false;
  std::array<ui::EditField*, 7> notes_{};
  std::array<ui::EditField*, 8> coins_{};
  ui::EditField* cheques_ = nullptr;
  ui::EditField* chequeAmount_ = nullptr;
  ui::EditField* date_ = nullptr;
};

// CONTROLCAJA and CONTROLARQUEO: open the editor modally; true when it saved.
bool CONTROLCAJA(QWidget* parent, ui::UiPort& ui, store::WorkArea& caja, const QString& title, bool isNew);
bool CONTROLARQUEO(QWidget* parent, ui::UiPort& ui, store::WorkArea& arqueo, const QString& title, bool isNew);

}  // namespace canalix::accounting
