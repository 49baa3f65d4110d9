// The configuration dialog. Every control is named after its field (the radio
// buttons after the field and their value, "CoAB2"), so that the rules below
// and the tests find them by the record's vocabulary.
#include "config/frecu_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "members/bank_codes.h"
#include "members/member_record.h"
#include "output/number_format.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::config {

namespace {

using ui::toQt;

// Controls enabled only while parcels have meters, besides the excess fields.
constexpr std::string_view kConsumptionControls[] = {"Derechos", "PrecioC",    "ContadorSi", "CoAB",
                                                     "Adicio3",  "Adicio3ToI", "Adicio3Ano"};
// Enabled together, only when applyRules' ACTIVADATOS result allows the two-block excess tariff.
constexpr std::string_view kBlockExcessControls[] = {"HastaxmB", "PrecioSB1", "PrecioSB2", "Porcentaje"};

// The name must be a field of kFrecuTable. The index fieldIndex returns is used directly, without
// any check.
const store::CatalogueField& catalogueField(std::string_view name) {
  const store::CatalogueTable* table = store::findTable(kFrecuTable);
  return table->fields[static_cast<size_t>(table->fieldIndex(name))];
}

// Control lookups are upper-cased, so "CoAB" and "COAB" reach the same list of widgets.
std::string key(std::string_view name) { return store::upperAscii(std::string(name)); }

// A margin-free row with trailing stretch, so its widgets keep their size at the left.
QWidget* row(std::initializer_list<QWidget*> widgets) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch();
  return holder;
}

}  // namespace

FrecuDialog::FrecuDialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), values_(readSettings(configurationRecord(ws))) {
  setObjectName("FRECU");
  setWindowTitle(toQt(kFrecuTitle));
  setProperty("helpTopic", toQt(kFrecuHelpTopic));

  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("frecuPages");
  layout->addWidget(tabs_);
  // The pages are built before applyRules runs, because applyRules writes to the caption pointers
  // that buildPage3 creates.
  QWidget* pages[] = {buildPage1(), buildPage2(), buildPage3(), buildPage4(), buildPage5()};
  for (size_t i = 0; i < std::size(pages); ++i) {
    pages[i]->setObjectName(QString("FRECU%1").arg(i + 1));
    tabs_->addTab(pages[i], toQt(kFrecuPages[i]));
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* acceptButton = new QPushButton("Aceptar", this);
  auto* cancelButton = new QPushButton("Cancelar", this);
  acceptButton->setObjectName("frecuAccept");
  cancelButton->setObjectName("frecuCancel");
  // Enter presses Aceptar.
  acceptButton->setDefault(true);
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  // This connects to FrecuDialog::accept, so typed fields are checked before anything is saved.
  connect(acceptButton, &QPushButton::clicked, this, &FrecuDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &FrecuDialog::reject);

  applyRules();
}

FrecuDialog::~FrecuDialog() = default;

// --- Controls ---------------------------------------------------------------

ui::EditField* FrecuDialog::edit(std::string_view name) {
  const FrecuField* field = findFrecuField(name);
  const store::CatalogueField& stored = catalogueField(name);
  // Catalogue type 'C' binds the field as text. Every other type binds as a number with the
  // catalogue's width and decimals.
  const bool isText = stored.type == 'C';
  auto* f = new ui::EditField;
  f->setObjectName(toQt(field->name));
  if (isText) {
    f->bindText(values_.text(name), field->picture);
  } else {
    f->bindNumber(output::Number(values_.number(name), stored.width, stored.decimals), field->picture);
  }
  const std::string fieldName(field->name);
  // Editability is asked again on each refresh, from the current values_, so it follows the
  // choices made on other pages.
  f->setEditableWhen([this, fieldName] { return acceptsInput(fieldName, values_); });
  // A typed change updates values_ and marks the field for checking at Aceptar. Unlike check boxes
  // and radio choices, it does not rerun applyRules.
  connect(f, &ui::EditField::valueChanged, this, [this, f, fieldName, isText] {
    values_.set(fieldName, isText ? store::Value(f->textValue()) : store::Value(f->numberValue().value));
    typed_.insert(f);
  });
  edits_.push_back(f);
  controls_[key(name)].push_back(f);
  return f;
}

QLabel* FrecuDialog::caption(std::string_view name, std::string_view text, QWidget* buddy) {
  auto* label = new QLabel(toQt(text));
  if (buddy) label->setBuddy(buddy);
  // Captions are registered under their field, so enabling or disabling a field does the same to
  // its labels.
  controls_[key(name)].push_back(label);
  return label;
}

QCheckBox* FrecuDialog::check(std::string_view name, std::string_view text) {
  auto* box = new QCheckBox(toQt(text));
  box->setObjectName(toQt(findFrecuField(name)->name));
  box->setChecked(values_.logical(name));
  const std::string fieldName(name);
  // Every toggle stores the new logical value and reapplies the enabling rules.
  connect(box, &QCheckBox::toggled, this, [this, fieldName](bool on) {
    values_.set(fieldName, on);
    applyRules();
  });
  controls_[key(name)].push_back(box);
  return box;
}

QGroupBox* FrecuDialog::radio(std::string_view name, std::string_view title,
                              const std::vector<std::string_view>& texts) {
  auto* box = new QGroupBox(toQt(title));
  const QString fieldName = toQt(findFrecuField(name)->name);
  box->setObjectName(fieldName);
  auto* layout = new QGridLayout(box);
  auto* group = new QButtonGroup(box);
  for (size_t i = 0; i < texts.size(); ++i) {
    auto* button = new QRadioButton(toQt(texts[i]), box);
    // The buttons' ids and object-name suffixes count from 1, matching the stored choice: "CoAB2"
    // is the second type.
    button->setObjectName(fieldName + QString::number(i + 1));
    group->addButton(button, static_cast<int>(i + 1));
    layout->addWidget(button, static_cast<int>(i), 0);
  }
  // A choice of 0 means what the first one does (no meters, cubic metres, no
  // surcharge) and is shown so; it is kept until another choice is made. A
  // tariff type of 0 is neither type and is shown unchosen.
  const int value = values_.choice(name);
  const bool zeroIsFirst = !store::sameName(name, "CoAB");
  // A stored value with no matching button leaves the whole group unchosen.
  if (QAbstractButton* b = group->button(value == 0 && zeroIsFirst ? 1 : value)) b->setChecked(true);
  const std::string choiceName(name);
  // idToggled fires for the button being unchecked as well. Only the one turned on is passed on.
  connect(group, &QButtonGroup::idToggled, this, [this, choiceName](int id, bool on) {
    if (on) choiceChanged(choiceName, id);
  });
  controls_[key(name)].push_back(box);
  return box;
}

QFormLayout* FrecuDialog::form() {
  auto* layout = new QFormLayout;
  layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Fields keep their size hint instead of stretching to the form's width.
  layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return layout;
}

void FrecuDialog::addRow(QFormLayout* layout, std::string_view name, std::string_view text) {
  ui::EditField* f = edit(name);
  layout->addRow(caption(name, text, f), f);
}

// --- Pages ------------------------------------------------------------------

QWidget* FrecuDialog::buildPage1() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* members = new QGroupBox("Socios nuevos");
  QFormLayout* m = form();
  members->setLayout(m);
  // Defaults for new members: postcode, town and province.
  addRow(m, "Cpostal", "Código postal");
  addRow(m, "Localidad", "Localidad");
  addRow(m, "Provincia", "Provincia");
  auto* parcels = new QGroupBox("Parcelas nuevas: datos catastrales");
  QFormLayout* p = form();
  parcels->setLayout(p);
  addRow(p, "LocalidadC", "Código de municipio");
  addRow(p, "ProvinciaC", "Código de provincia");
  layout->addWidget(members);
  layout->addWidget(parcels);
  layout->addStretch();
  return page;
}

QWidget* FrecuDialog::buildPage2() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QFormLayout* c = form();
  layout->addLayout(c);
  addRow(c, "CoNombre", "Nombre");
  addRow(c, "CoCif", "C.I.F.");
  addRow(c, "CoDomi", "Domicilio");
  addRow(c, "CoCpostal", "Código postal");
  addRow(c, "CoLoca", "Localidad");
  addRow(c, "CoProvin", "Provincia");
  addRow(c, "CoTele", "Teléfonos");
  addRow(c, "CoMail", "E-mail");

  auto* banks = new QGroupBox("Entidades bancarias de la Comunidad");
  auto* grid = new QGridLayout(banks);
  grid->addWidget(new QLabel("Entidad"), 0, 1);
  grid->addWidget(new QLabel("Cuenta (20 dígitos)"), 0, 2);
  // Three rows of bank and account fields, named CoEnti1..3 and CoCuen1..3. The label in column 0
  // is the ordinal.
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    ui::EditField* bank = edit("CoEnti" + n);
    ui::EditField* account = edit("CoCuen" + n);
    // An account is validated with VALIDACUENTA and option 0 when it is checked.
    account->setCheck([this](ui::EditField& f) { return members::VALIDACUENTA(f.textValue(), 0, ui_); });
    auto* label = caption("CoEnti" + n, n + "ª", bank);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, i, 0);
    grid->addWidget(bank, i, 1);
    grid->addWidget(account, i, 2);
  }
  grid->setColumnStretch(3, 1);
  layout->addWidget(banks);
  layout->addStretch();
  return page;
}

QWidget* FrecuDialog::buildPage3() {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);

  left->addWidget(radio(
      "Contador", "Contadores",
      {"Parcelas sin contador: no se factura consumo", "Parcelas con contador: se factura el consumo"}));
  left->addWidget(radio("ContadorSi", "Unidad de medida del contador",
                        {"Metros cúbicos (m3)", "Kilovatios hora (kWh)", "Horas"}));
  auto* basics = new QGroupBox("Tarifa");
  QFormLayout* b = form();
  basics->setLayout(b);
  addRow(b, "UnidadSu", "Unidad de superficie");
  ui::EditField* months = edit("Meses");
  // The months per receipt must pass monthsAccepted.
  months->setCheck([](ui::EditField& f) { return monthsAccepted(f.numberValue().value); });
  b->addRow(caption("Meses", "Meses por recibo", months), months);
  addRow(b, "Mantenim", "Mantenimiento por unidad y mes");
  ui::EditField* allowance = edit("Derechos");
  // This caption is empty until applyRules sets the unit words. It sits under "Derechos" and is
  // disabled with that field.
  unitCaption_ = caption("Derechos", "", nullptr);
  b->addRow(caption("Derechos", "Derechos por unidad y mes", allowance), row({allowance, unitCaption_}));
  ui::EditField* price = edit("PrecioC");
  // The price caption's text also comes from applyRules, from the measuring unit chosen.
  priceCaption_ = caption("PrecioC", "", price);
  b->addRow(priceCaption_, price);
  left->addWidget(basics);
  left->addStretch();

  right->addWidget(radio("CoAB", "Tarifa de exceso sobre los derechos",
                         {"Tipo A: un solo precio de exceso", "Tipo B: dos tramos de exceso"}));
  auto* excess = new QGroupBox("Precios de exceso");
  auto* e = new QGridLayout(excess);
  ui::EditField* single = edit("PrecioSA");
  excessPriceCaption_ = caption("PrecioSA", "", single);
  e->addWidget(excessPriceCaption_, 0, 0, 1, 3, Qt::AlignRight);
  e->addWidget(single, 0, 3);
  ui::EditField* block = edit("HastaxmB");
  // The "%" label is registered under no field. applyRules enables it alone, through
  // percentCaption.
  percentCaption_ = new QLabel("%");
  percentCaption_->setObjectName("percentCaption");
  // This caption and excessCaption2_ both show the excess unit words from applyRules.
  excessCaption1_ = caption("HastaxmB", "", block);
  e->addWidget(caption("HastaxmB", "Hasta", block), 1, 0, Qt::AlignRight);
  e->addWidget(row({block, percentCaption_, excessCaption1_}), 1, 1);
  ui::EditField* price1 = edit("PrecioSB1");
  e->addWidget(caption("PrecioSB1", "precio", price1), 1, 2, Qt::AlignRight);
  e->addWidget(price1, 1, 3);
  ui::EditField* price2 = edit("PrecioSB2");
  excessCaption2_ = caption("PrecioSB2", "", price2);
  e->addWidget(caption("PrecioSB2", "Resto de", price2), 2, 0, Qt::AlignRight);
  e->addWidget(excessCaption2_, 2, 1);
  e->addWidget(caption("PrecioSB2", "precio", price2), 2, 2, Qt::AlignRight);
  e->addWidget(price2, 2, 3);
  // The percentage check is part of the block-excess controls, so it is enabled only with them.
  e->addWidget(check("Porcentaje", "El primer tramo es un porcentaje de los derechos"), 3, 0, 1, 4);
  e->setColumnStretch(4, 1);  // the prices keep their width; the room left goes to the right
  right->addWidget(excess);

  auto* extras = new QGroupBox("Cargos adicionales por unidad y mes");
  auto* x = new QGridLayout(extras);
  x->addWidget(new QLabel("Concepto"), 0, 1);
  x->addWidget(new QLabel("Importe"), 0, 2);
  // Two extra charges: a concept in Adicio1 or Adicio2 and an amount in Adicio1Pr or Adicio2Pr.
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    ui::EditField* name = edit("Adicio" + n);
    ui::EditField* amount = edit("Adicio" + n + "Pr");
    x->addWidget(caption("Adicio" + n, n + "º", name), i, 0, Qt::AlignRight);
    x->addWidget(name, i, 1);
    x->addWidget(amount, i, 2);
  }
  right->addWidget(extras);

  auto* share = new QGroupBox("Derrama anual según consumo");
  QFormLayout* s = form();
  share->setLayout(s);
  addRow(s, "Adicio3", "Concepto");
  addRow(s, "Adicio3ToI", "Importe total");
  addRow(s, "Adicio3Ano", "Año de los consumos");
  right->addWidget(share);

  QGroupBox* surcharge =
      radio("SinRConR", "Recargo por demora", {"Sin recargo", "Un porcentaje", "Dos porcentajes"});
  // radio always builds a grid with the buttons in column 0, rows 0 to 2. The percentage fields go
  // beside rows 1 and 2.
  auto* r = static_cast<QGridLayout*>(surcharge->layout());
  r->addWidget(row({edit("PorRe1"), new QLabel("%")}), 1, 1);
  r->addWidget(row({edit("PorRe2"), new QLabel("%"), edit("PorRe3"), new QLabel("%")}), 2, 1);
  r->setColumnStretch(2, 1);
  right->addWidget(surcharge);
  right->addStretch();
  return page;
}

QWidget* FrecuDialog::buildPage4() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* warnings = new QGroupBox("Avisos al introducir lecturas");
  auto* w = new QGridLayout(warnings);
  w->addWidget(check("Aviso1", "Avisar si el consumo por unidad de superficie supera"), 0, 0);
  w->addWidget(edit("ConAviso1"), 0, 1);
  w->addWidget(check("Aviso2", "Avisar si el consumo por unidad de superficie no llega a"), 1, 0);
  w->addWidget(edit("ConAviso2"), 1, 1);
  w->setColumnStretch(2, 1);
  layout->addWidget(warnings);

  auto* receipts = new QGroupBox("Recibos y lecturas");
  auto* r = new QVBoxLayout(receipts);
  r->addWidget(check("AltaReci", "Permitir crear recibos sueltos desde el mantenimiento de socios"));
  r->addWidget(check("ModiReci", "Permitir modificar los datos del socio en los recibos no pagados"));
  r->addWidget(
      check("FDiferen", "Permitir emitir recibos aunque las fechas de las últimas lecturas sean distintas"));
  r->addWidget(check("Ultima0", "Permitir emitir recibos aunque alguna lectura última sea cero"));
  QCheckBox* zero =
      check("ACero", "Poner a cero las lecturas última y anterior después de emitir los recibos");
  // clicked fires only on a user's click, not when the box is set in code, so the notice appears
  // only when the user changes the box.
  connect(zero, &QCheckBox::clicked, this, [this](bool ticked) { AVISO(ui_, ticked); });
  r->addWidget(zero);
  layout->addWidget(receipts);
  layout->addStretch();
  return page;
}

QWidget* FrecuDialog::buildPage5() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      check("AutoVoto", "Calcular los votos y la superficie de cada socio a partir de sus parcelas"));
  auto* rule = new QGroupBox("Votos según la superficie");
  QFormLayout* v = form();
  rule->setLayout(v);
  addRow(v, "Equim2", "Metros cuadrados por unidad de superficie");
  addRow(v, "Desde1m2", "Primer tramo desde (m2)");
  addRow(v, "Hasta1m2", "Primer tramo hasta (m2)");
  addRow(v, "Votos1", "Votos del primer tramo");
  addRow(v, "Desde2m2", "Un voto más por cada (m2)");
  addRow(v, "Votos2", "Votos del segundo tramo");
  layout->addWidget(rule);
  auto* recompute = new QPushButton("Calcular ahora los votos y la superficie de todos los socios");
  recompute->setObjectName("frecuPonVotos");
  // The recompute button checks first that the page's rule has been saved.
  connect(recompute, &QPushButton::clicked, this, &FrecuDialog::recomputeVotes);
  layout->addWidget(recompute, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

// --- Rules ------------------------------------------------------------------

void FrecuDialog::choiceChanged(std::string_view name, int value) {
  // Choices are stored as numbers, as the record holds them.
  values_.set(name, static_cast<double>(value));
  applyRules();
}

void FrecuDialog::enable(std::string_view name, bool on) {
  // operator[] makes an empty list for an unknown name, so an unregistered name has no effect.
  for (QWidget* w : controls_[key(name)]) w->setEnabled(on);
}

void FrecuDialog::applyRules() {
  const Page3Enabling e =
      ACTIVADATOS(values_.choice("Contador"), values_.choice("CoAB"), values_.logical("Porcentaje"));
  // The consumption controls, the single excess price and the block controls each follow one flag
  // of ACTIVADATOS.
  for (std::string_view name : kConsumptionControls) enable(name, e.consumption);
  enable("PrecioSA", e.singleExcess);
  for (std::string_view name : kBlockExcessControls) enable(name, e.blockExcess);
  percentCaption_->setEnabled(e.percentCaption);

  // Captions follow the measuring unit chosen in ContadorSi.
  const UnitWords words = CAMBIALITERAL(values_.choice("ContadorSi"));
  unitCaption_->setText(toQt(words.unit));
  priceCaption_->setText(toQt(words.price));
  excessPriceCaption_->setText(toQt(words.excessPrice));
  excessCaption1_->setText(toQt(words.excess));
  excessCaption2_->setText(toQt(words.excess));

  // The refresh makes every edit field re-evaluate its editability under the new values.
  for (ui::EditField* f : edits_) f->refresh();
}

// The recomputation works with the rule as the record holds it: one changed
// here and not yet saved would give other votes than the page shows.
void FrecuDialog::recomputeVotes() {
  const Settings stored = readSettings(configurationRecord(ws_));
  for (const FrecuField& f : frecuFields()) {
    // Any page-5 field that differs from the stored record stops the recomputation with a notice.
    if (f.page != 5 || stored.get(f.name) == values_.get(f.name)) continue;
    ui_.info(kUnsavedVoteRule, members::kAttentionTitle);
    return;
  }
  members::askPONVOTOSATODOS(ui_, ws_);
}

// --- Saving -------------------------------------------------------------------

// The fields typed into keep their checks until Aceptar: one left for
// another page (changing page does not check it) is checked on its page.
bool FrecuDialog::checkTypedFields() {
  // Fields are checked in the order they were created, which is page order. Fields never typed
  // into are skipped.
  for (ui::EditField* f : edits_) {
    if (!typed_.count(f)) continue;
    for (int i = 0; i < tabs_->count(); ++i)
      if (tabs_->widget(i)->isAncestorOf(f)) tabs_->setCurrentIndex(i);
    // The first check that fails keeps the dialog open, and nothing is saved.
    if (!f->runCheck()) return false;
  }
  return true;
}

void FrecuDialog::accept() {
  if (!checkTypedFields()) return;
  // saveSettings' result is kept in saved_, and the dialog closes whatever that result is.
  saved_ = saveSettings(ui_, configurationRecord(ws_), values_, sleep_);
  QDialog::accept();
}

void FRECU(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  FrecuDialog dialog(ui, ws, parent);
  // The dialog runs modally. Saving happens inside it, in accept.
  dialog.exec();
}

}  // namespace canalix::config
