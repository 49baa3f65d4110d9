// The receipt editor. Every edit field is named after its field of RECIBOS,
// the payment radio buttons "Pago1" to "Pago3", so that the rules and the
// tests find them by the record's vocabulary.
#include "billing/receipt_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "members/bank_codes.h"
#include "members/identifiers.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::billing {

namespace {

using ui::captionFor;
using ui::toQt;
using ui::widgetRow;

// Display pictures shared by several fields: whole amounts get five integer digits and two
// decimals, prices three and two, and meter indexes eight whole digits.
constexpr std::string_view kAmount = "99999.99";
constexpr std::string_view kPrice = "999.99";
constexpr std::string_view kIndex = "99999999";

// The catalogue description of a RECIBOS field. Its type, width and decimals decide how edit binds
// a field, how changed reads it back and how showAmounts formats a computed value.
const store::CatalogueField& recibosField(std::string_view name) {
  return store::catalogueField("RECIBOS", name);
}

// The forms of the editor, their rows close together: the whole receipt
// fits a 1366 x 768 screen with its buttons.
QFormLayout* compactForm() {
  QFormLayout* f = ui::rightAlignedForm();
  f->setVerticalSpacing(3);
  return f;
}

// The number being typed into a field, read from what it shows.
double typedValue(const QString& shown) {
  // The field's text is converted from Qt, and each decimal comma becomes a point so that VAL
  // reads "0,57" and "0.57" alike. Only the value VAL yields is used.
  std::string text = ui::fromQt(shown);
  for (char& c : text)
    if (c == ',') c = '.';
  return output::VAL(text).value;
}

}  // namespace

ReceiptDialog::ReceiptDialog(ui::UiPort& ui, store::Workspace& ws, std::string_view title, bool isNew,
                             int year, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), isNew_(isNew) {
  setObjectName("RECIBO");
  setWindowTitle(toQt(title));
  setProperty("helpTopic", toQt(kReceiptHelpTopic));

  // The configuration is read from FRECU2's first record, so the area is moved to its top before
  // the surcharge schedule and the modifiable flag are read.
  store::WorkArea& frecu2 = ws.area("FRECU2");
  frecu2.DBGOTOP();
  schedule_ = readSchedule(frecu2);
  // This flag chooses the path of recalculate. When it is set, the full calculation runs.
  // Otherwise the stored amounts are kept and only the surcharge follows its per cent.
  modifiable_ = isModifiable(isNew, frecu2.getLogical("ModiReci"));
  // values_ must be filled before any build method runs, because edit binds every field from it.
  if (isNew) {
    values_ = newReceipt(ws.area("SOCIOS"), ws.area("PARCELAS"), frecu2, year);
  } else {
    store::WorkArea& recibos = ws.area("RECIBOS");
    // The record number is kept so that accept and the SEPA button can put RECIBOS back on this
    // receipt before using it.
    recno_ = recibos.RECNO();
    values_ = readReceipt(recibos);
  }
  // The paid state is taken once, at opening. state() reports it beside the current one, which
  // changes as FPago is edited.
  paidOnOpen_ = !values_.date("FPago").empty();

  // Three columns: holder and receipt; parcel, readings and amounts; tariff
  // and payment method. The breakdown runs under all three.
  auto* layout = new QGridLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(buildHolder());
  left->addWidget(buildReceipt());
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addWidget(buildParcel());
  middle->addWidget(buildPayment());
  middle->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(buildTariff());
  right->addWidget(buildMethod());
  right->addStretch();
  layout->addLayout(left, 0, 0);
  layout->addLayout(middle, 0, 1);
  layout->addLayout(right, 0, 2);
  // The breakdown takes row 1 and spans all three columns; the buttons go in row 2.
  layout->addWidget(buildBreakdown(), 1, 0, 1, 3);

  auto* acceptButton = new QPushButton("    Aceptar", this);
  auto* cancelButton = new QPushButton("    Cancelar", this);
  acceptButton->setObjectName("reciboAccept");
  cancelButton->setObjectName("reciboCancel");
  acceptButton->setToolTip(" Grabar los cambios ");
  cancelButton->setToolTip(" Cancelar la edición");
  acceptButton->setIcon(QIcon::fromTheme("dialog-ok"));
  cancelButton->setIcon(QIcon::fromTheme("dialog-cancel"));
  // Enter presses Aceptar. The SEPA button turns off its own auto-default so that it does not take
  // Enter away.
  acceptButton->setDefault(true);
  layout->addLayout(ui::buttonRow({acceptButton, cancelButton}), 2, 0, 1, 3);
  // This connects to the overridden accept, so the dialog closes only after the checks pass and
  // the save succeeds.
  connect(acceptButton, &QPushButton::clicked, this, &ReceiptDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &ReceiptDialog::reject);

  // A stored receipt shows its amounts as issued until the user changes a
  // value of the calculation; a new one shows at once what its tariff gives.
  if (isNew) {
    // Without a typing field, recalculate stores the results in values_ as well as showing them.
    recalculate();
  } else {
    // The breakdown is marked as not recalculated, so it reflects the receipt as issued.
    amounts_ = storedAmounts(values_);
    showAmounts(values_, false);
  }
  // The rules run last because they touch widgets that every build method creates: the payment
  // buttons, the surcharge box, the SEPA button, the deadline label and the tariff model rows.
  applyRules();
  // The whole dialog at once: a window left to size itself is kept to two
  // thirds of the screen, which squeezes the fields.
  resize(sizeHint());
}

ReceiptDialog::~ReceiptDialog() = default;

// --- Controls -------------------------------------------------------------------

ui::EditField* ReceiptDialog::edit(std::string_view name, std::string_view picture) {
  const store::CatalogueField& f = recibosField(name);
  auto* field = new ui::EditField;
  // The object name is the catalogue name. recalculate and showAmounts find the field's record
  // entry again through objectName.
  field->setObjectName(toQt(f.name));
  // 'C' binds text, 'D' binds a date, and any other type binds a number carrying the field's width
  // and decimals.
  switch (f.type) {
    case 'C':
      field->bindText(values_.text(name), picture);
      break;
    case 'D':
      field->bindDate(values_.date(name));
      break;
    default:
      field->bindNumber(output::Number(values_.number(name), f.width, f.decimals), picture);
  }
  const std::string fieldName(f.name);
  // Editability is evaluated when asked, against the state at that moment. Each refresh in
  // applyRules therefore re-decides it.
  field->setEditableWhen([this, fieldName] { return fieldEditable(fieldName, state()); });
  // Committing an edit goes through changed, which stores the value and then recalculates and
  // reapplies the rules.
  connect(field, &ui::EditField::valueChanged, this, [this, fieldName, field] { changed(fieldName, field); });
  // Only numeric fields that feed the calculation get the live preview.
  if (f.type == 'N' && recalculates(name)) {
    // The breakdown follows the number while it is typed.
    connect(field, &QLineEdit::textChanged, this, [this, field] {
      // The preview runs only while the user types in an editable field. Text that code sets into
      // an unfocused field does not start another recalculation.
      if (field->hasFocus() && !field->isReadOnly()) recalculate(field);
    });
  }
  // Long texts keep a reasonable width; what does not fit scrolls, and a
  // field not being edited shows the start of its text.
  if (f.type == 'C' && f.width > 25) {
    // A long text field is capped at about 26 average characters.
    field->setMaximumWidth(field->fontMetrics().averageCharWidth() * 26);
    connect(field, &QLineEdit::textChanged, field, [field] {
      // Text set by code while the field is unfocused leaves the cursor at 0, so its start stays
      // visible.
      if (!field->hasFocus()) field->setCursorPosition(0);
    });
  }
  // Stored under ui::controlKey(name), so applyRules can refresh every bound field.
  fields_[ui::controlKey(name)] = field;
  return field;
}

ui::EditField* ReceiptDialog::shown(std::string_view name, std::string_view picture) {
  ui::EditField* field = edit(name, picture);
  // Registering the field with its picture lets showAmounts rebind it after each calculation.
  computed_.emplace_back(field, std::string(picture));
  return field;
}

// --- Groups -----------------------------------------------------------------------

QWidget* ReceiptDialog::buildHolder() {
  auto* box = new QGroupBox("Titular");
  QFormLayout* f = compactForm();
  box->setLayout(f);
  // A read-only label, not a bound field. The trimmed number and name are joined with " - " and
  // converted from CP1252 to UTF-8 for Qt.
  auto* number = new QLabel(toQt(output::utf8FromCp1252(output::ALLTRIM(values_.text("NumSocio")) + " - " +
                                                        output::ALLTRIM(values_.text("Nombre")))));
  number->setObjectName("holderName");
  f->addRow("Socio", number);
  // Each pair is a RECIBOS field name and the caption shown for it.
  for (auto [name, text] : {std::pair{"Nomb", "Nombre"},
                            {"Ape1", "Primer apellido"},
                            {"Ape2", "Segundo apellido"},
                            {"Domicilio", "Domicilio"},
                            {"Cpostal", "Código postal"},
                            {"Localidad", "Localidad"},
                            {"Provincia", "Provincia"}}) {
    ui::EditField* e = edit(name);
    f->addRow(captionFor(text, e), e);
  }
  return box;
}

QWidget* ReceiptDialog::buildReceipt() {
  auto* box = new QGroupBox("Recibo");
  QFormLayout* f = compactForm();
  box->setLayout(f);
  auto* parcel = new QLabel(toQt(values_.text("Numparcela")));
  parcel->setObjectName("parcelNumber1");
  ui::EditField* number = edit("NumRecibo", "99");
  ui::EditField* year = edit("Ano", "9999");
  // The number is checked only for a new receipt. The check uses the year as it stands in values_,
  // which changed has already updated when the year field was committed.
  number->setCheck([this](ui::EditField& e) {
    if (!isNew_) return true;
    return members::showVerdict(checkReceiptNumber(ws_, e.textValue(), values_.text("Ano")), ui_);
  });
  // As with the number, an existing receipt's year is not checked again.
  year->setCheck([this](ui::EditField& e) {
    if (!isNew_) return true;
    return members::showVerdict(checkReceiptYear(e.textValue()), ui_);
  });
  f->addRow("Contador/Parcela", parcel);
  f->addRow(captionFor("Recibo número", number), widgetRow({number, new QLabel("Año"), year}));
  ui::EditField* issue = edit("FEmision");
  f->addRow(captionFor("Fecha de emisión", issue), issue);
  ui::EditField* period = edit("Concepto");
  f->addRow(captionFor("Concepto", period), period);
  return box;
}

QWidget* ReceiptDialog::buildParcel() {
  auto* box = new QGroupBox("Parcela y lecturas");
  QFormLayout* f = compactForm();
  box->setLayout(f);
  auto* parcel = new QLabel(toQt(values_.text("Numparcela")));
  parcel->setObjectName("parcelNumber2");
  f->addRow("Contador/Parcela", parcel);
  ui::EditField* name = edit("Parcela");
  f->addRow(captionFor("Parcela", name), name);
  ui::EditField* meter = edit("ContadorId");
  f->addRow(captionFor("Contador", meter), meter);
  ui::EditField* surface = edit("Superficie", "9999.99");
  f->addRow(captionFor("Superficie", surface),
            widgetRow({surface, new QLabel("Derechos"), shown("DerechosT", "99999")}));
  ui::EditField* lastDate = edit("ActFecha");
  f->addRow(captionFor("Última lectura", lastDate), widgetRow({lastDate, edit("ActMetros", kIndex)}));
  ui::EditField* previousDate = edit("AntFecha");
  f->addRow(captionFor("Lectura anterior", previousDate),
            widgetRow({previousDate, edit("AntMetros", kIndex)}));
  // Consumption is also computed and shown, not typed.
  ui::EditField* consumption = shown("Consumo", kIndex);
  f->addRow(captionFor("Consumo", consumption), consumption);
  return box;
}

QWidget* ReceiptDialog::buildTariff() {
  auto* box = new QGroupBox("Tarifa");
  QFormLayout* f = compactForm();
  box->setLayout(f);
  // The unit and price captions depend on ContadorSi, read as a whole number.
  const UnitLabels labels = unitLabels(static_cast<int>(values_.number("ContadorSi")));
  ui::EditField* unit = edit("UnidadSu");
  f->addRow(captionFor("Unidad de superficie", unit), unit);
  ui::EditField* months = edit("Meses");
  f->addRow(captionFor("Meses", months), months);
  ui::EditField* rights = edit("Derechos");
  f->addRow(captionFor("Derechos", rights), widgetRow({rights, new QLabel(toQt(labels.unit))}));
  ui::EditField* fee = edit("Mantenim", kPrice);
  f->addRow(captionFor("Mantenimiento", fee), fee);
  ui::EditField* price = edit("PrecioC", kPrice);
  f->addRow(captionFor(labels.price, price), price);

  ui::EditField* excess = edit("PrecioSA", kPrice);
  QLabel* excessCaption = captionFor(labels.excessPrice, excess);
  f->addRow(excessCaption, excess);
  // The caption and the field are kept together so that applyRules shows or hides them as one when
  // the model changes.
  modelA_ = {excessCaption, excess};

  ui::EditField* width = edit("HastaxmB");
  // This label is shown only while Porcentaje is set, marking the first band's width as a per cent
  // of the rights.
  percentSign_ = new QLabel("%");
  QLabel* widthCaption = captionFor("Primer tramo hasta", width);
  QWidget* widthRow = widgetRow({width, percentSign_});
  f->addRow(widthCaption, widthRow);
  ui::EditField* band1 = edit("PrecioSB1", kPrice);
  ui::EditField* band2 = edit("PrecioSB2", kPrice);
  QLabel* band1Caption = captionFor(labels.excess, band1);
  QLabel* band2Caption = captionFor(labels.excess, band2);
  f->addRow(band1Caption, band1);
  f->addRow(band2Caption, band2);
  // Model B's width row and both band prices, hidden while model A applies.
  modelB_ = {widthCaption, widthRow, band1Caption, band1, band2Caption, band2};

  // The names Adicio1, Adicio1Pr, Adicio2 and Adicio2Pr are built by concatenation and must match
  // the RECIBOS catalogue.
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    ui::EditField* text = edit("Adicio" + n);
    f->addRow(captionFor("Adicional " + n, text), widgetRow({text, edit("Adicio" + n + "Pr", kPrice)}));
  }
  ui::EditField* third = edit("Adicio3");
  f->addRow(captionFor("Adicional 3", third), third);
  ui::EditField* quantity = edit("Adicio3M", "999999");
  f->addRow(captionFor("Cantidad y precio", quantity), widgetRow({quantity, edit("Adicio3Pr", kPrice)}));
  return box;
}

QWidget* ReceiptDialog::buildBreakdown() {
  // The table starts with no rows; showAmounts sets the row count from the breakdown lines.
  breakdown_ = new QTableWidget(0, 4);
  breakdown_->setObjectName("breakdown");
  breakdown_->setHorizontalHeaderLabels({"Concepto", "Cantidad", "Precio", "Importe"});
  breakdown_->verticalHeader()->hide();
  // The table is for display only: no editing, focus or selection.
  breakdown_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  breakdown_->setFocusPolicy(Qt::NoFocus);
  breakdown_->setSelectionMode(QAbstractItemView::NoSelection);
  breakdown_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < 4; ++c)
    breakdown_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  // Rows as high as their text; room for five components, at most the seven there can be.
  const int row = breakdown_->fontMetrics().height() + 6;
  breakdown_->verticalHeader()->setDefaultSectionSize(row);
  const int header = breakdown_->horizontalHeader()->sizeHint().height() + 2 * breakdown_->frameWidth();
  breakdown_->setMinimumHeight(header + row * 5);
  breakdown_->setMaximumHeight(header + row * 7);
  return breakdown_;
}

QWidget* ReceiptDialog::buildPayment() {
  auto* box = new QGroupBox("Importes y pago");
  QFormLayout* f = compactForm();
  box->setLayout(f);
  // Total, surcharge and total to pay are computed fields, rebound after each calculation. Only
  // the per cent between them is typed.
  ui::EditField* total = shown("ITotal", kAmount);
  f->addRow(captionFor("Total", total), total);
  ui::EditField* percent = edit("Recargo", "99");
  f->addRow(captionFor("Recargo %", percent), percent);
  ui::EditField* surcharge = shown("IRecargo", kAmount);
  f->addRow(captionFor("Importe del recargo", surcharge), surcharge);
  ui::EditField* toPay = shown("ITotalyR", kAmount);
  f->addRow(captionFor("Total a pagar", toPay), toPay);
  ui::EditField* paid = edit("FPago");
  f->addRow(captionFor("Fecha de pago", paid), paid);
  ui::EditField* deadline = edit("FLimite");
  // The deadline caption depends on the surcharge per cent; applyRules sets its text again after
  // each change.
  deadline_ = captionFor(deadlineLabel(values_.number("Recargo")), deadline);
  deadline_->setObjectName("deadlineLabel");
  f->addRow(deadline_, deadline);
  lRecargo_ = new QCheckBox("Recargo pendiente de pago");
  lRecargo_->setObjectName("LRecargo");
  lRecargo_->setChecked(values_.logical("LRecargo"));
  // The box writes LRecargo straight into values_. The rules run again because surchargeUnpaid in
  // state() may change what is editable.
  connect(lRecargo_, &QCheckBox::toggled, this, [this](bool on) {
    values_.set("LRecargo", on);
    applyRules();
  });
  f->addRow("", lRecargo_);
  ui::EditField* surchargePaid = edit("FPagoRe");
  f->addRow(captionFor("Fecha de pago del recargo", surchargePaid), surchargePaid);
  return box;
}

QWidget* ReceiptDialog::buildMethod() {
  auto* method = new QGroupBox("Forma de pago");
  // Two methods a row and the account beside its caption: the column is no
  // taller than the tariff's neighbours.
  auto* methodLayout = new QGridLayout(method);
  methodLayout->setVerticalSpacing(3);
  // The button ids 1 to 3 are the values stored in Pago.
  pago_ = new QButtonGroup(method);
  const char* texts[] = {"Abono en cta. comunidad", "Domiciliación bancaria", "En metálico"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QRadioButton(toQt(texts[i]), method);
    button->setObjectName(QString("Pago%1").arg(i + 1));
    pago_->addButton(button, i + 1);
    // i / 2 and i % 2 place buttons 1 and 2 on row 0 and button 3 on row 1, first column.
    methodLayout->addWidget(button, i / 2, i % 2);
  }
  // A Pago value with no button, such as 0, leaves every method unchecked.
  if (QAbstractButton* b = pago_->button(static_cast<int>(values_.number("Pago")))) b->setChecked(true);
  connect(pago_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // idToggled also fires for the button being turned off. Only the one turned on is recorded.
    if (!on) return;
    values_.set("Pago", double(id));
    applyRules();
  });
  ui::EditField* account = edit("Cuenta", "99999999999999999999");
  account->setCheck([this](ui::EditField& e) {
    // The account is not validated while the current state keeps it read-only.
    if (!fieldEditable("Cuenta", state())) return true;
    // The account is validated against the payment method currently chosen.
    return members::VALIDACUENTA(e.textValue(), static_cast<int>(values_.number("Pago")), ui_);
  });
  sepa_ = new QPushButton(QIcon::fromTheme("document-properties"), "SEPA");
  sepa_->setObjectName("sepaData");
  sepa_->setAutoDefault(false);  // Enter is Aceptar's
  sepa_->setToolTip(" Datos adicionales cuenta bancaria ");
  connect(sepa_, &QPushButton::clicked, this, [this] {
    if (!sepaHook_) return;
    // The hook acts on the record RECIBOS stands on, so the area is moved back to the receipt
    // opened first.
    ws_.area("RECIBOS").DBGOTO(recno_);
    sepaHook_(values_.text("Cuenta"));
  });
  // The account row takes row 2 across both columns.
  methodLayout->addWidget(widgetRow({captionFor("Cuenta", account), account, sepa_}), 2, 0, 1, 2);
  return method;
}

// --- Rules and recalculation -------------------------------------------------------

EditorState ReceiptDialog::state() const {
  // unpaid follows the FPago now held in values_. paidOnOpen keeps the state at opening.
  return {.isNew = isNew_,
          .modifiable = modifiable_,
          .unpaid = values_.date("FPago").empty(),
          .paidOnOpen = paidOnOpen_,
          .pago = static_cast<int>(values_.number("Pago")),
          .recargo = values_.number("Recargo"),
          .surchargeUnpaid = values_.logical("LRecargo")};
}

// The edited value is read back by the field's catalogue type and stored in values_.
void ReceiptDialog::changed(const std::string& name, ui::EditField* field) {
  const store::CatalogueField& f = recibosField(name);
  switch (f.type) {
    case 'C':
      values_.set(name, field->textValue());
      break;
    case 'D':
      values_.set(name, field->dateValue());
      break;
    default:
      values_.set(name, field->numberValue().value);
  }
  if (recalculates(name)) {
    // This flag stays set for the rest of the dialog, so every later breakdown is shown as
    // recalculated.
    recalculated_ = true;
    recalculate();
  }
  // The rules run after the store because the new value may change state().
  applyRules();
}

void ReceiptDialog::recalculate(ui::EditField* typing) {
  // The work is done on a copy so that a value being typed is previewed without being committed.
  ReceiptValues onScreen = values_;
  // The typed number is stored under the field's object name, which is its RECIBOS name.
  if (typing) onScreen.set(ui::fromQt(typing->objectName()), typedValue(typing->text()));
  if (modifiable_) {
    amounts_ = CALCULARECIBO(calculationInput(onScreen, schedule_));
    // applyAmounts writes the calculated fields into the copy, and showAmounts reads them from
    // there.
    applyAmounts(onScreen, amounts_);
  } else {
    // The amounts stay as issued; only the surcharge follows its per cent.
    amounts_ = storedAmounts(onScreen);
    // Example: iTotal 100.00 and Recargo 10 give cent(100 × 10 / 100) = 10.00, and iTotalyR =
    // 110.00.
    amounts_.iRecargo = surchargeAmount(amounts_.iTotal, onScreen.number("Recargo"));
    amounts_.iTotalyR = roundHalfAway(amounts_.iTotal + amounts_.iRecargo, 2);
    onScreen.set("IRecargo", amounts_.iRecargo);
    onScreen.set("ITotalyR", amounts_.iTotalyR);
  }
  // Only a committed recalculation replaces values_. A preview stays on screen until the field's
  // valueChanged commits it.
  if (!typing) values_ = onScreen;
  // The breakdown is marked recalculated once any recalculation has happened, or while one is
  // being typed.
  showAmounts(onScreen, recalculated_ || typing);
}

void ReceiptDialog::showAmounts(const ReceiptValues& onScreen, bool recalculated) {
  for (auto [field, picture] : computed_) {
    const store::CatalogueField& f = recibosField(ui::fromQt(field->objectName()));
    const double value = onScreen.number(f.name);
    // A field whose value is unchanged is not rebound, so its text is left as it is.
    if (field->numberValue().value != value)
      field->bindNumber(output::Number(value, f.width, f.decimals), picture);
  }
  const std::vector<BreakdownLine> lines = breakdown(onScreen, amounts_, recalculated);
  // Setting the count from the lines drops rows left over from a longer earlier breakdown.
  breakdown_->setRowCount(static_cast<int>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string cells[] = {lines[i].text, lines[i].quantity, lines[i].price, lines[i].amount};
    for (int c = 0; c < 4; ++c) {
      // Each cell gets a new item. The first column is left-aligned; the figures are
      // right-aligned.
      auto* item = new QTableWidgetItem(toQt(cells[c]));
      item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
      breakdown_->setItem(static_cast<int>(i), c, item);
    }
  }
}

void ReceiptDialog::applyRules() {
  const EditorState s = state();
  for (auto& [name, field] : fields_) {
    // refresh re-evaluates each field's editable-when rule against the new state.
    field->refresh();
    if (!field->hasFocus()) field->setCursorPosition(0);  // a long text shows its start
  }
  // The tariff's model decides which set of excess fields is visible; the other set is hidden.
  const bool modelA = showsModelA(values_);
  for (QWidget* w : modelA_) w->setVisible(modelA);
  for (QWidget* w : modelB_) w->setVisible(!modelA);
  percentSign_->setVisible(values_.logical("Porcentaje"));
  deadline_->setText(toQt(deadlineLabel(values_.number("Recargo"))));
  // Every payment button follows the one editability rule of Pago.
  for (QAbstractButton* b : pago_->buttons()) b->setEnabled(fieldEditable("Pago", s));
  lRecargo_->setEnabled(fieldEditable("LRecargo", s));
  // The SEPA data belong to a stored receipt; a new one has none until saved.
  sepa_->setVisible(s.pago == 2);
  // It is enabled only for a stored receipt whose trimmed account has 20 characters.
  sepa_->setEnabled(!isNew_ && output::ALLTRIM(values_.text("Cuenta")).size() == 20);
}

// --- Saving ---------------------------------------------------------------------------

void ReceiptDialog::accept() {
  // Any field whose check fails keeps the dialog open, and nothing is saved.
  if (!ui::EditField::checkAll(this)) return;
  // A stored receipt is saved on the record that was opened, so RECIBOS is moved back to it first.
  if (!isNew_) ws_.area("RECIBOS").DBGOTO(recno_);
  const EditorState s = state();
  // A refusal leaves the dialog open. sleep_ paces the retries of the save's locks.
  if (!saveReceipt(ui_, ws_, values_, s, schedule_, sleep_)) return;
  // The receipt counts as saved before the cash-book entry is offered, whatever that offer then
  // does.
  saved_ = true;
  offerCashBook(ui_, ws_, values_, s, sleep_);
  QDialog::accept();
}

bool RECIBO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view title, bool isNew,
            int year, SepaDataHook sepaHook) {
  // The dialog runs modally, and the return value reports whether Aceptar saved the receipt.
  ReceiptDialog dialog(ui, ws, title, isNew, year, parent);
  dialog.setSepaDataHook(std::move(sepaHook));
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::billing
