// DATOSADICIONALESCUENTA: the SEPA data of a bank account (BIC, mandate
// reference and date, sequence type) for the current record of SOCIOS or
// RECIBOS, with the creditor data shown beside them. Aceptar writes the four
// fields under the record-lock idiom; Cancelar writes nothing.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "members/account_sepa.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QComboBox;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

inline constexpr std::string_view kSepaTitle = "Datos adicionales de la cuenta bancaria";

class AccountSepaDialog : public QDialog {
  Q_OBJECT

 public:
  // The SEPA data of the record `area` stands on (SOCIOS or RECIBOS, open
  // for writing), for `account` (the 20 characters of the account as the
  // caller's screen holds it, table text). `today` is the default date.
  AccountSepaDialog(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area, std::string account,
                    QWidget* parent = nullptr, store::Date today = store::today());
  ~AccountSepaDialog() override;
  AccountSepaDialog(const AccountSepaDialog&) = delete;
  AccountSepaDialog& operator=(const AccountSepaDialog&) = delete;

  // The values on screen.
  SepaData values() const;
  // True once Aceptar has written the record.
  bool saved() const { return saved_; }
  // How a mandate made is shown to the user: the desktop's viewer unless a
  // test says otherwise. The last mandate made, for tests.
  void setMandateOpener(std::function<bool(const std::filesystem::path&)> open) { opener_ = std::move(open); }
  const std::filesystem::path& lastMandate() const { return mandateFile_; }
  // The waits of the lock's retries (tests shorten them).
  void setLockSleeper(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  // Aceptar: the fields checked, then the record written; a refused lock
  // keeps the dialog open with nothing written.
  void accept() override;

 private:
  QWidget* buildAccountData();
  QWidget* buildCreditorData();
  void printMandate();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  store::WorkArea& area_;
  SepaData initial_;
  ui::EditField* bic_ = nullptr;
  ui::EditField* mandate_ = nullptr;
  ui::EditField* date_ = nullptr;
  QComboBox* sequence_ = nullptr;
  store::Sleeper sleep_;
  bool saved_ = false;
  std::function<bool(const std::filesystem::path&)> opener_;
  std::filesystem::path mandateFile_;
};

// Opens the dialog over `parent` on the record `area` stands on and writes
// the data when the user accepts. True when written.
bool DATOSADICIONALESCUENTA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area,
                            std::string_view account);

}  // namespace canalix::members
