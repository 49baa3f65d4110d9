// The bulk reading dialog. The check boxes are named "bulkDate", "bulkSame"
// and "bulkRemark", the fields "ActFecha" and "ActObserva" after what they set.
#include "members/parcels_bulk_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {

using ui::toQt;

// `records` is moved in and kept for the write, while `texts` is only read to fill the list.
ParcelsBulkDialog::ParcelsBulkDialog(ui::UiPort& ui, store::WorkArea& parcelas,
                                     std::vector<std::string> texts, std::vector<uint32_t> records,
                                     QWidget* parent)
    : QDialog(parent), ui_(ui), parcelas_(parcelas), records_(std::move(records)) {
  setObjectName("PARCELASVAR");
  setWindowTitle(toQt(kBulkDialogTitle));
  setProperty("helpTopic", toQt(kBulkHelpTopic));
  auto* layout = new QVBoxLayout(this);

  // The label counts records_, not texts, so three records read "3 parcelas seleccionadas".
  auto* count = new QLabel(toQt(std::to_string(records_.size()) + " parcelas seleccionadas"));
  count->setObjectName("bulkCount");
  QFont bold = count->font();
  bold.setBold(true);
  count->setFont(bold);
  layout->addWidget(count);
  auto* list = new QListWidget;
  list->setObjectName("bulkList");
  list->setSelectionMode(QAbstractItemView::NoSelection);
  for (const std::string& text : texts) list->addItem(toQt(text));
  // The list is as wide as its widest entry plus 40 pixels. The 180-pixel height cap keeps the
  // grid and buttons in view when many parcels are selected.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 40);
  list->setMaximumHeight(180);
  layout->addWidget(list);

  auto* grid = new QGridLayout;
  dateBox_ = new QCheckBox("Fecha de la última lectura");
  dateBox_->setObjectName("bulkDate");
  date_ = new ui::EditField;
  date_->setObjectName("ActFecha");
  date_->bindDate(store::Date{});
  // The field is editable only while its box is checked; the lambda is read again on each refresh,
  // which the toggled connections below trigger.
  date_->setEditableWhen([this] { return dateBox_->isChecked(); });
  sameBox_ = new QCheckBox("Última lectura");
  sameBox_->setObjectName("bulkSame");
  auto* same = new QLabel("misma lectura anterior");
  same->setObjectName("bulkSameText");
  same->setFrameShape(QFrame::StyledPanel);
  remarkBox_ = new QCheckBox("Observación de la última lectura");
  remarkBox_->setObjectName("bulkRemark");
  remark_ = new ui::EditField;
  remark_->setObjectName("ActObserva");
  remark_->bindText(std::string(30, ' '));
  remark_->setEditableWhen([this] { return remarkBox_->isChecked(); });
  grid->addWidget(dateBox_, 0, 0);
  grid->addWidget(date_, 0, 1, Qt::AlignLeft);
  grid->addWidget(sameBox_, 1, 0);
  grid->addWidget(same, 1, 1, Qt::AlignLeft);
  grid->addWidget(remarkBox_, 2, 0);
  grid->addWidget(remark_, 2, 1, Qt::AlignLeft);
  // Column 2 is empty and takes all the extra width, so the fields keep their own width in column
  // 1 instead of stretching.
  grid->setColumnStretch(2, 1);
  // Each field's minimum width is fixed at its size hint, so the layout never squeezes it narrower
  // than its content.
  for (ui::EditField* f : {date_, remark_}) f->setMinimumWidth(f->sizeHint().width());
  layout->addLayout(grid);
  // Toggling a box refreshes its field, so the field's editable state follows the check box at
  // once.
  connect(dateBox_, &QCheckBox::toggled, date_, &ui::EditField::refresh);
  connect(remarkBox_, &QCheckBox::toggled, remark_, &ui::EditField::refresh);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* acceptButton = new QPushButton("Aceptar");
  auto* cancelButton = new QPushButton("Cancelar");
  acceptButton->setObjectName("bulkAccept");
  cancelButton->setObjectName("bulkCancel");
  acceptButton->setToolTip(toQt(" Grabar los cambios "));
  cancelButton->setToolTip(toQt(" Cancelar proceso "));
  acceptButton->setDefault(true);
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  // Aceptar goes through the overridden accept, which may leave the dialog open. Cancelar rejects
  // and leaves written_ nullopt.
  connect(acceptButton, &QPushButton::clicked, this, &ParcelsBulkDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &ParcelsBulkDialog::reject);
}

ParcelsBulkDialog::~ParcelsBulkDialog() = default;

// An unchecked date or remark box leaves that member unset, so only the chosen changes are
// applied. sameAsPrevious always carries the box state, true or false.
BulkReadings ParcelsBulkDialog::changes() const {
  BulkReadings c;
  if (dateBox_->isChecked()) c.date = date_->dateValue();
  c.sameAsPrevious = sameBox_->isChecked();
  if (remarkBox_->isChecked()) c.remark = remark_->textValue();
  return c;
}

void ParcelsBulkDialog::accept() {
  // A date half typed is not a date: the field keeps the focus.
  if (dateBox_->isChecked() && !date_->runCheck()) return;
  // written_ takes whatever updateSelectedParcels returns. Only a value closes the dialog; nullopt
  // keeps it open for another try.
  written_ = updateSelectedParcels(ui_, parcelas_, records_, changes());
  if (written_) QDialog::accept();
}

// The dialog is shown modally; written() stays nullopt when it is cancelled or closed without a
// successful Aceptar.
std::optional<int> PARCELASVARIAS(QWidget* parent, ui::UiPort& ui, store::WorkArea& parcelas,
                                  const std::vector<std::string>& texts,
                                  const std::vector<uint32_t>& records) {
  ParcelsBulkDialog dialog(ui, parcelas, texts, records, parent);
  dialog.exec();
  return dialog.written();
}

}  // namespace canalix::members
