// CONTROLGASTOS: the dialog of one ledger entry (template PANGASTOS): type,
// date, concept, price, quantity, amount, VAT, total, group and three remark
// lines, its background the colour of the type.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "accounting/ledger.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QComboBox;
class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::accounting {

class GastosDialog : public QDialog {
  Q_OBJECT
 public:
  // A new entry of `key`, or the entry GASTOS stands on. `groups` and
  // `concepts` are the ledger's lists; a learnt concept joins `concepts`.
  GastosDialog(ui::UiPort& ui, store::Workspace& ws, const QString& title, bool isNew, const std::string& key,
               const std::vector<std::string>& groups, std::vector<std::string>& concepts,
               QWidget* parent = nullptr);
  ~GastosDialog() override;
  GastosDialog(const GastosDialog&) = delete;
  GastosDialog& operator=(const GastosDialog&) = delete;

  const LedgerEntry& entry() const { return entry_; }
  // True after the entry was written.
  bool saved() const { return saved_; }

 public slots:
  void acceptEntry();

 private:
  void showType();
  void recompute();
  bool checkNumber(ui::EditField& field, EntryNumber which);
  void readFields();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  bool isNew_;
  std::vector<std::string>& concepts_;
  LedgerEntry entry_;
  bool saved_ = false;
  QRadioButton* expense_ = nullptr;
  QRadioButton* income_ = nullptr;
  ui::EditField* date_ = nullptr;
  QComboBox* concept_ = nullptr;
  ui::EditField* price_ = nullptr;
  ui::EditField* quantity_ = nullptr;
  ui::EditField* amount_ = nullptr;
  ui::EditField* vat_ = nullptr;
  ui::EditField* total_ = nullptr;
  QComboBox* group_ = nullptr;
  ui::EditField* remarks_[3] = {};
};

// Opens the dialog; true when an entry was written.
bool CONTROLGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const QString& title, bool isNew,
                   const std::string& key, const std::vector<std::string>& groups, std::vector<std::string>& concepts);

}  // namespace canalix::accounting
