// RECIBOVARIOS: the change of the payment data of several selected receipts
// at once (payment date, surcharge per cent, payment deadline), each behind
// its check box. The change itself is updateSelectedReceipts (receipt_record.h).
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;

namespace canalix::ui {
class EditField;
}

namespace canalix::billing {

class ReceiptsBulkDialog : public QDialog {
  Q_OBJECT

 public:
  // `year` and `number` (empty when the browser shows the whole year) make
  // the heading; `texts` (UTF-8) list the selected receipts, whose record
  // numbers in RECIBOS are `records`.
  ReceiptsBulkDialog(ui::UiPort& ui, store::Workspace& ws, std::string_view year, std::string_view number,
                     const std::vector<std::string>& texts, std::vector<uint32_t> records,
                     QWidget* parent = nullptr);
  ReceiptsBulkDialog(const ReceiptsBulkDialog&) = delete;
  ReceiptsBulkDialog& operator=(const ReceiptsBulkDialog&) = delete;

  void setLockWait(store::Sleeper sleep) { sleep_ = std::move(sleep); }
  // The receipts written by Aceptar; nullopt until then.
  std::optional<int> written() const { return written_; }

 public slots:
  // Aceptar: the question (default "No"), then the change; "No" keeps the dialog open.
  void accept() override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::vector<uint32_t> records_;
  store::Sleeper sleep_;
  std::optional<int> written_;
  QCheckBox* payBox_ = nullptr;
  QCheckBox* surchargeBox_ = nullptr;
  QCheckBox* deadlineBox_ = nullptr;
  ui::EditField* payDate_ = nullptr;
  ui::EditField* surcharge_ = nullptr;
  ui::EditField* deadline_ = nullptr;
};

// Opens RECIBOVARIOS over `parent`; the receipts written, or nullopt when nothing was.
std::optional<int> RECIBOVARIOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view year,
                                std::string_view number, const std::vector<std::string>& texts,
                                const std::vector<uint32_t>& records);

}  // namespace canalix::billing
