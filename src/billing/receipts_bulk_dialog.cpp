// The bulk change of selected receipts: a heading, the count, the list of
// receipts and three optional changes.
#include "billing/receipts_bulk_dialog.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/receipt_record.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::billing {

using ui::toQt;

// Moves `records` into `records_`, which keeps the record numbers for Aceptar, and builds the
// dialog in one column: heading, count, list, the three changes, then the buttons. Each change
// field can be edited only while its check box is ticked.
ReceiptsBulkDialog::ReceiptsBulkDialog(ui::UiPort& ui, store::Workspace& ws, std::string_view year,
                                       std::string_view number, const std::vector<std::string>& texts,
                                       std::vector<uint32_t> records, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), records_(std::move(records)) {
  setObjectName("RECIBOVAR");
  setWindowTitle(toQt(kBulkTitle));
  auto* layout = new QVBoxLayout(this);

  auto* heading = new QLabel(toQt(bulkHeading(year, number)));
  heading->setObjectName("heading");
  QFont bold = heading->font();
  bold.setBold(true);
  // The heading is drawn in the label's own font, made bold and 1.3 times its point size.
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  heading->setFont(bold);
  layout->addWidget(heading);
  // The count line is built from the record numbers, not from `texts`.
  auto* count = new QLabel(toQt(bulkCount(records_.size())));
  count->setObjectName("count");
  layout->addWidget(count);
  auto* list = new QListWidget;
  list->setObjectName("selection");
  for (const std::string& t : texts) list->addItem(toQt(t));
  list->setFocusPolicy(Qt::NoFocus);
  // The list is at least as wide as its widest entry, plus both frame edges and a 24-pixel margin.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24);
  layout->addWidget(list);

  auto* changes = new QGridLayout;
  // Puts a check box in column 0 and its field in column 1, and returns the box. The field asks
  // the box whether it may be edited. Each toggle refreshes the field so the change shows at once,
  // and ticking the box moves focus into the field.
  const auto option = [&](int rowIndex, const char* text, const char* name, ui::EditField* field) {
    auto* box = new QCheckBox(toQt(text));
    box->setObjectName(name);
    field->setEditableWhen([box] { return box->isChecked(); });
    connect(box, &QCheckBox::toggled, field, [field](bool on) {
      field->refresh();
      if (on) field->setFocus(Qt::TabFocusReason);
    });
    changes->addWidget(box, rowIndex, 0);
    changes->addWidget(field, rowIndex, 1, Qt::AlignLeft);
    return box;
  };
  payDate_ = new ui::EditField;
  payDate_->setObjectName("FPago");
  payDate_->bindDate({});
  surcharge_ = new ui::EditField;
  surcharge_->setObjectName("Recargo");
  // The surcharge is a number with picture "99": two digits.
  surcharge_->bindNumber(output::Number(0, 2, 0), "99");
  deadline_ = new ui::EditField;
  deadline_->setObjectName("FLimite");
  deadline_->bindDate({});
  payBox_ = option(0, "Fecha de pago", "changeFPago", payDate_);
  surchargeBox_ = option(1, "Recargo %", "changeRecargo", surcharge_);
  deadlineBox_ = option(2, "Fecha límite de pago", "changeFLimite", deadline_);
  // The empty column 2 takes all spare width, which keeps the boxes and fields at the left.
  changes->setColumnStretch(2, 1);
  layout->addLayout(changes);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* acceptButton = new QPushButton("    Aceptar", this);
  auto* cancelButton = new QPushButton("    Cancelar", this);
  acceptButton->setObjectName("bulkAccept");
  cancelButton->setObjectName("bulkCancel");
  acceptButton->setToolTip(" Grabar los cambios ");
  cancelButton->setToolTip(" Cancelar proceso ");
  acceptButton->setIcon(QIcon::fromTheme("dialog-ok"));
  cancelButton->setIcon(QIcon::fromTheme("dialog-cancel"));
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  connect(acceptButton, &QPushButton::clicked, this, &ReceiptsBulkDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &ReceiptsBulkDialog::reject);
}

// A field that fails its check keeps the dialog open and sends nothing. An unticked box leaves its
// optional empty, so that field of the receipts is left alone. A ticked payment date left empty
// makes the receipts unpaid.
void ReceiptsBulkDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  BulkPayment changes;
  if (payBox_->isChecked()) changes.fPago = payDate_->dateValue();
  if (surchargeBox_->isChecked()) changes.recargo = surcharge_->numberValue().value;
  if (deadlineBox_->isChecked()) changes.fLimite = deadline_->dateValue();
  const std::optional<int> written =
      updateSelectedReceipts(ui_, ws_.area("RECIBOS"), records_, changes, sleep_);
  // nullopt means the user answered No to the question. The dialog stays open and `written_` stays
  // nullopt.
  if (!written) return;
  // `written_` is set before the dialog closes, so written() holds the count after exec() returns.
  written_ = written;
  QDialog::accept();
}

std::optional<int> RECIBOVARIOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view year,
                                std::string_view number, const std::vector<std::string>& texts,
                                const std::vector<uint32_t>& records) {
  // No lock wait is set here, so the dialog uses a default-constructed Sleeper.
  ReceiptsBulkDialog dialog(ui, ws, year, number, texts, records, parent);
  dialog.exec();
  // Cancelar, or closing the window, never sets `written_`, so the caller gets nullopt.
  return dialog.written();
}

}  // namespace canalix::billing
