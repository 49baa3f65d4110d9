/*
 * Builds the options dialog for the cash book listing and prints from it, and also prints a single
 * cash count on its own. The constructor lays out two date fields, three exclusive kind buttons
 * and a daily-subtotals box. options() reads them into a CashListingOptions. print() checks the
 * fields and the options, then draws IMPRIMECAJA between PRINTBEGIN and PRINTEND. cashBookListing
 * and cashCountPrintout are the entry points, and each passes on an optional preview sink that
 * replaces the default modal preview.
 */
#include "accounting/cash_listing_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "output/date_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {

CashListingDialog::CashListingDialog(ui::UiPort& ui, store::WorkArea& caja, QWidget* parent)
    : QDialog(parent), ui_(ui), caja_(caja) {
  setWindowTitle("Listado del Libro de Caja");
  // At end of file there is no current movement, so both dates fall back to output::DATE() instead
  // of reading Fecha.
  const store::Date start = caja.Eof() ? output::DATE() : caja.getDate("Fecha");
  first_ = new ui::EditField(this);
  first_->bindDate(start);
  last_ = new ui::EditField(this);
  last_->bindDate(start);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow("&Desde la fecha:", first_);
  form->addRow("&Hasta la fecha:", last_);
  auto* kind = new QGroupBox("Movimientos", this);
  auto* kindLayout = new QVBoxLayout(kind);
  const char* names[] = {"&Todos", "&Entradas", "&Salidas"};
  for (int i = 0; i < 3; ++i) {
    kinds_[i] = new QRadioButton(names[i], kind);
    kindLayout->addWidget(kinds_[i]);
  }
  kinds_[0]->setChecked(true);
  daily_ = new QCheckBox("Subtotales &diarios", this);

  auto* printer = new QToolButton(this);
  printer->setIcon(ui::bitmapIcon("IMPRESORA"));
  printer->setToolTip(" Configurar Impresión ");
  connect(printer, &QToolButton::clicked, this, [this] { output::PRINTERSETUP(this); });
  auto* print = new QPushButton(ui::bitmapIcon("PRINT"), "&Imprimir", this);
  print->setToolTip(" Ver/Imprimir arqueo/listado de caja");
  auto* exit = new QPushButton(ui::bitmapIcon("SALIR"), "Sa&lir", this);
  exit->setToolTip(" Salir ");
  // With auto-default off, pressing Enter in a date field does not trigger Imprimir or Salir.
  print->setAutoDefault(false);
  exit->setAutoDefault(false);
  connect(print, &QPushButton::clicked, this, &CashListingDialog::print);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(printer);
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(kind);
  layout->addWidget(daily_);
  layout->addLayout(buttons);
  first_->setFocus();
}

CashListingOptions CashListingDialog::options() const {
  CashListingOptions o;
  o.first = first_->dateValue();
  o.last = last_->dateValue();
  // Salidas is tested first, then Entradas, and anything else gives kAll. For example, with
  // Entradas checked, kinds_[2] is false and kinds_[1] is true, so the result is kIn.
  o.kind = kinds_[2]->isChecked() ? CashKind::kOut : kinds_[1]->isChecked() ? CashKind::kIn : CashKind::kAll;
  o.dailySubtotals = daily_->isChecked();
  return o;
}

void CashListingDialog::print() {
  // Nothing is read while any edit field in the dialog fails its check, and checkCashListing can
  // still refuse the options as a whole. The dialog stays open either way, so the listing can be
  // run again.
  if (!ui::EditField::checkAll(this)) return;
  const CashListingOptions o = options();
  if (!checkCashListing(ui_, o)) return;
  output::TPrinter printer(ui_);
  // A sink set on the dialog redirects the pages; without one, the printer keeps its default
  // preview.
  if (previewSink_) printer.setPreviewSink(previewSink_);
  // When PRINTBEGIN returns false, nothing is drawn and PRINTEND is not called.
  if (printer.PRINTBEGIN(std::string(kCashBookDocument), false, /*preview=*/true, {}, /*modal=*/true)) {
    IMPRIMECAJA(printer, ui_, caja_, o);
    printer.PRINTEND();
  }
}

void cashBookListing(QWidget* parent, ui::UiPort& ui, store::WorkArea& caja, const output::TPrinter::PreviewSink& sink) {
  CashListingDialog dialog(ui, caja, parent);
  if (sink) dialog.setPreviewSink(sink);
  // exec blocks until the user leaves with Salir, because print() never closes the dialog.
  dialog.exec();
}

void cashCountPrintout(ui::UiPort& ui, store::WorkArea& arqueo, const output::TPrinter::PreviewSink& sink) {
  // An area at end of file has no count to read, so nothing is printed.
  if (arqueo.Eof()) return;
  const CashCount count = readCashCount(arqueo, false, {});
  output::TPrinter printer(ui);
  if (sink) printer.setPreviewSink(sink);
  // The job's title is derived from the count's own date through cashCountTitle.
  if (printer.PRINTBEGIN(cashCountTitle(count.fecha), false, /*preview=*/true, {}, /*modal=*/true)) {
    IMPRIMEARQUEO(printer, count);
    printer.PRINTEND();
  }
}

}  // namespace canalix::accounting
