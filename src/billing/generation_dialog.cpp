// The generation dialog.
#include "billing/generation_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "billing/receipt_record.h"
#include "config/configuration.h"
#include "config/copias_a_dialog.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::billing {

// Example: Contador 0 or 1 gives GENERARE1 whatever CoAB is; (2, 1) gives GENERARE2; (2, 0) or (3,
// 5) gives GENERARE3.
std::string generationTemplate(int contador, int coAB) {
  if (contador == 0 || contador == 1) return "GENERARE1";
  return coAB == 1 ? "GENERARE2" : "GENERARE3";
}

namespace {

// The value is read-only, gets no focus so Tab passes over it, and has the window's background so
// it reads like a label.
QLineEdit* shown(QWidget* parent, const std::string& utf8) {
  auto* e = new QLineEdit(ui::toQt(utf8), parent);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setFrame(false);
  e->setStyleSheet(QStringLiteral("background: palette(window);"));
  return e;
}

// The field width STR pads to is trimmed away, so only the digits and decimals are shown.
std::string num(double v, int width, int decimals) { return output::ALLTRIM(output::STR(v, width, decimals)); }

}  // namespace

GenerationDialog::GenerationDialog(ui::UiPort& ui, store::Workspace& ws, int year, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  // The configuration is read once. `meses_` and `sinRConR_` are kept because the field checks
  // below use them after construction.
  store::WorkArea& f = config::configurationRecord(ws);
  const int contador = int(f.getNumber("Contador"));
  const int coAB = int(f.getNumber("CoAB"));
  template_ = generationTemplate(contador, coAB);
  meses_ = int(f.getNumber("Meses"));
  sinRConR_ = int(f.getNumber("SinRConR"));
  const UnitLabels units = unitLabels(int(f.getNumber("ContadorSi")));
  setWindowTitle(QStringLiteral("Generar recibos de un periodo"));

  auto* tariff = new QGroupBox(QStringLiteral("Tarifa"), this);
  auto* t = new QFormLayout(tariff);
  t->setLabelAlignment(Qt::AlignRight);
  // Text fields are stored in CP1252 and converted to UTF-8 before reaching Qt; numbers need no
  // conversion.
  t->addRow(QStringLiteral("Unidad de superficie:"), shown(tariff, output::utf8FromCp1252(output::ALLTRIM(f.getText("UnidadSu")))));
  t->addRow(QStringLiteral("Meses:"), shown(tariff, num(f.getNumber("Meses"), 2, 0)));
  t->addRow(QStringLiteral("Mantenimiento:"), shown(tariff, num(f.getNumber("Mantenim"), 6, 2)));
  // Rows about meters appear only for Contador 2 or more, the cases that use GENERARE2 or
  // GENERARE3.
  if (contador >= 2) {
    t->addRow(QStringLiteral("Derechos:"), shown(tariff, num(f.getNumber("Derechos"), 4, 0)));
    t->addRow(ui::toQt(units.price + ":"), shown(tariff, num(f.getNumber("PrecioC"), 6, 2)));
    // CoAB 1 shows a single excess price. Otherwise the dialog shows the tier limit, with " %"
    // when `Porcentaje` is set, and two excess prices.
    if (coAB == 1) {
      t->addRow(ui::toQt(units.excessPrice + ":"), shown(tariff, num(f.getNumber("PrecioSA"), 6, 2)));
    } else {
      t->addRow(QStringLiteral("Tramo:"), shown(tariff, num(f.getNumber("HastaxmB"), 3, 0) +
                                                             (f.getLogical("Porcentaje") ? " %" : "")));
      t->addRow(ui::toQt(units.excess + " 1:"), shown(tariff, num(f.getNumber("PrecioSB1"), 6, 2)));
      t->addRow(ui::toQt(units.excess + " 2:"), shown(tariff, num(f.getNumber("PrecioSB2"), 6, 2)));
    }
  }
  // An additional charge without a text is shown under its number.
  const auto chargeLabel = [&f](const char* field, const char* fallback) {
    const std::string textValue = output::ALLTRIM(f.getText(field));
    return ui::toQt((textValue.empty() ? std::string(fallback) : output::utf8FromCp1252(textValue)) + ":");
  };
  t->addRow(chargeLabel("Adicio1", "Adicional 1"), shown(tariff, num(f.getNumber("Adicio1Pr"), 6, 2)));
  t->addRow(chargeLabel("Adicio2", "Adicional 2"), shown(tariff, num(f.getNumber("Adicio2Pr"), 6, 2)));
  if (contador >= 2) {
    t->addRow(chargeLabel("Adicio3", "Reparto anual"),
              shown(tariff, num(f.getNumber("Adicio3ToI"), 9, 2) + "   año " +
                                output::utf8FromCp1252(f.getText("Adicio3Ano"))));
  }
  auto* schedule = new QHBoxLayout;
  // These radio buttons are disabled and only display the setting. Any SinRConR other than 2 or 3
  // shows "Sin recargo".
  for (const auto& [value, text] : {std::pair{0, "Sin recargo"}, {2, "Un recargo"}, {3, "Dos recargos"}}) {
    auto* r = new QRadioButton(QString::fromUtf8(text), tariff);
    r->setChecked(value == sinRConR_ || (value == 0 && sinRConR_ != 2 && sinRConR_ != 3));
    r->setEnabled(false);
    schedule->addWidget(r);
  }
  t->addRow(QStringLiteral("Recargos:"), schedule);
  t->addRow(QStringLiteral("Porcentajes:"), shown(tariff, num(f.getNumber("PorRe1"), 2, 0) + " %  " +
                                                                num(f.getNumber("PorRe2"), 2, 0) + " %  " +
                                                                num(f.getNumber("PorRe3"), 2, 0) + " %"));

  auto* period = new QGroupBox(QStringLiteral("Periodo"), this);
  auto* p = new QFormLayout(period);
  p->setLabelAlignment(Qt::AlignRight);
  // Each field is registered in `fields_` under the name that choice() and the checks look up, so
  // the names must match.
  const auto add = [&](const std::string& name, const char* label) {
    auto* e = new ui::EditField(period);
    fields_[name] = e;
    p->addRow(QString::fromUtf8(label), e);
    return e;
  };
  add("NumRecibo", "Número de recibo:")->bindText(proposedPeriodNumber(ws), "99");
  add("Ano", "Año:")->bindText(std::to_string(year), "9999");
  add("FEmision", "Fecha de emisión:")->bindDate(output::DATE());
  add("FCargo", "Fecha de cargo:")->bindDate({});
  add("FLimite", "Fecha límite de pago:")->bindDate({});
  add("Concepto", "Concepto:")->bindText(std::string(25, ' '));
  // The surcharge date fields depend on SinRConR: 2 adds FeRe1, 3 adds FeRe1 to FeRe3, and any
  // other value adds none, so choice() leaves those dates empty.
  if (sinRConR_ == 2) add("FeRe1", "Recargo desde:")->bindDate({});
  if (sinRConR_ == 3) {
    add("FeRe1", "Primer recargo desde:")->bindDate({});
    add("FeRe2", "Primer recargo hasta:")->bindDate({});
    add("FeRe3", "Segundo recargo desde:")->bindDate({});
  }
  // The general meter and electricity fields exist only with meters, matching the tariff rows
  // above.
  if (contador >= 2) {
    add("ConsumoG", "Lectura contador general:")->bindNumber(output::Number(0, 8, 0), "99999999");
    add("ImporteL", "Importe factura electricidad:")->bindNumber(output::Number(0, 8, 2), "99999.99");
  }
  // A valid number rebinds Concepto to its period text, padded to 25, replacing whatever was typed
  // there.
  fields_["NumRecibo"]->setCheck([this](ui::EditField& e) {
    std::string periodText;
    if (!VALIDANUMRECIBO(ui_, ws_, e.textValue(), fields_["Ano"]->textValue(), meses_, periodText)) return false;
    fields_["Concepto"]->bindText(output::PADR(periodText, 25));
    return true;
  });
  fields_["Ano"]->setCheck([this](ui::EditField& e) {
    return VALIDAANO(ui_, ws_, e.textValue(), fields_["NumRecibo"]->textValue(), 2);
  });
  // The limit date is always accepted. It fills FeRe1 only when a date was derived and the field
  // exists.
  fields_["FLimite"]->setCheck([this](ui::EditField& e) {
    SurchargeDates d;
    VALIDAFRECARGO(e.dateValue(), sinRConR_, d);
    if (!d.feRe1.empty() && fields_.count("FeRe1")) fields_["FeRe1"]->bindDate(d.feRe1);
    return true;
  });
  // FeRe2 exists only with SinRConR 3, in which case FeRe3 exists too, so the operator[] lookup
  // inside the check finds a real field.
  if (fields_.count("FeRe2"))
    fields_["FeRe2"]->setCheck([this](ui::EditField& e) {
      SurchargeDates d;
      d.feRe2 = e.dateValue();
      tierOneEndLeft(d);
      if (!d.feRe3.empty()) fields_["FeRe3"]->bindDate(d.feRe3);
      return true;
    });
  // The concept of the proposed number.
  std::string periodText = periodConcept(meses_, int(output::VAL(fields_["NumRecibo"]->textValue()).value), year);
  fields_["Concepto"]->bindText(output::PADR(periodText, 25));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(ui::bitmapIcon("ACEPTAR"), QStringLiteral("    Aceptar"), this);
  ok->setToolTip(QStringLiteral(" Generar recibos del periodo "));
  auto* cancel = new QPushButton(ui::bitmapIcon("CANCELAR"), QStringLiteral("    Cancelar"), this);
  cancel->setToolTip(QStringLiteral(" Cancelar proceso "));
  // Enter triggers Aceptar, which goes through the overridden accept() and its checks.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &GenerationDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* columns = new QHBoxLayout;
  columns->addWidget(tariff, 1);
  columns->addWidget(period, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);
}

void GenerationDialog::accept() {
  // Every field check runs; if any fails the dialog stays open.
  if (!ui::EditField::checkAll(this)) return;
  QDialog::accept();
}

// Optional fields are read only after hasField confirms them, because at() would throw on a
// missing name.
GenerationChoice GenerationDialog::choice() const {
  GenerationChoice c;
  // The number is trimmed; Concepto keeps its padding.
  c.number = output::ALLTRIM(fields_.at("NumRecibo")->textValue());
  c.year = int(output::VAL(fields_.at("Ano")->textValue()).value);
  c.fEmision = fields_.at("FEmision")->dateValue();
  c.fCargo = fields_.at("FCargo")->dateValue();
  c.fLimite = fields_.at("FLimite")->dateValue();
  c.concepto = fields_.at("Concepto")->textValue();
  if (hasField("FeRe1")) c.surcharge.feRe1 = fields_.at("FeRe1")->dateValue();
  if (hasField("FeRe2")) c.surcharge.feRe2 = fields_.at("FeRe2")->dateValue();
  if (hasField("FeRe3")) c.surcharge.feRe3 = fields_.at("FeRe3")->dateValue();
  if (hasField("ConsumoG")) c.generalMeter = fields_.at("ConsumoG")->numberValue().value;
  if (hasField("ImporteL")) c.electricityBill = fields_.at("ImporteL")->numberValue().value;
  return c;
}

void GENERARECDIALOG(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, std::string_view parcelNumber) {
  // When FECHAIGUAL refuses, no dialog is shown. A cancelled dialog generates nothing.
  if (!FECHAIGUAL(ui, ws)) return;
  if (const std::string notice = zeroReadingsNotice(ws); !notice.empty()) ui.info(notice, "Aviso");
  GenerationDialog dialog(ui, ws, year, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  GENERAREC(ui, ws, dialog.choice(), parcelNumber, config::askOver(parent, ui));
}

}  // namespace canalix::billing
