// The parcel dialog. Every edit field is named after the field it edits
// ("Numparcela", "ActMetros"), so tests and the rules below find them by the
// record's vocabulary; the buttons and lights have names of their own.
#include "members/parcel_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using ui::captionFor;
using ui::toQt;
using ui::widgetRow;

// These are indexed 0 to 3 in the same order as parcel_.observa.
constexpr const char* kObservaNames[] = {"Observa1", "Observa2", "Observa3", "Observa4"};

QString dialogTitle(char mode, bool isNew) {
  std::string title(isNew ? kNewParcelTitle : kEditParcelTitle);
  // Mode '2' edits the readings; mode '1' edits the parcel's data. Only mode '2' adds the suffix
  // to the title.
  if (mode == '2') title += kReadingTitleSuffix;
  return toQt(title);
}

}  // namespace

ParcelDialog::ParcelDialog(ui::UiPort& ui, store::Workspace& ws, char mode, bool isNew, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), mode_(mode), isNew_(isNew) {
  store::WorkArea& frecu2 = ws.area("FRECU2");
  // FRECU2 is read from its first record, so it is moved there unless it already stands on it.
  // newParcel, applyReadingDefaults and readConsumptionLimits all read it after this.
  if (frecu2.Eof() || frecu2.RECNO() != 1) frecu2.DBGOTO(1);
  // A new parcel starts from the member SOCIOS stands on. An existing one is read from the current
  // PARCELAS record.
  parcel_ = isNew ? newParcel(ws.area("SOCIOS"), frecu2) : readParcel(ws.area("PARCELAS"));
  if (mode == '2') applyReadingDefaults(parcel_, frecu2);
  // This is the number the record had when opened (five blanks for a new one). It is given to
  // VALIDANUMPARCELA together with isNew_.
  storedNumber_ = isNew ? std::string(5, ' ') : parcel_.numparcela;
  // This starts as the loaded holder, so checkHolder does not look up an unchanged number.
  holderChecked_ = parcel_.numSocio;
  // payment_ decides whether Cuenta can be edited (only at 2) and how checkAccount judges it.
  payment_ = holderPayment(ws, parcel_.numSocio);
  limits_ = readConsumptionLimits(frecu2);
  // This starts as the loaded indexes, so passing over the reading fields without changing them
  // raises no consumption warning.
  checkedIndexes_ = {parcel_.actMetros, parcel_.antMetros};

  setObjectName("PARCELAS");
  setWindowTitle(dialogTitle(mode, isNew));
  setProperty("helpTopic", toQt(mode == '2' ? "05. Parcelas" : kParcelHelpTopic));

  header_ = new QLabel(this);
  header_->setObjectName("parcelHeader");
  header_->setAlignment(Qt::AlignCenter);
  QFont big = header_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  header_->setFont(big);
  header_->setStyleSheet("QLabel { color: black; background: rgb(255, 255, 192); padding: 6px; }");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_);
  auto* columns = new QHBoxLayout;
  columns->addWidget(buildParcelData(), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  right->addWidget(buildHolder());
  right->addWidget(buildReadings());
  right->addStretch();
  columns->addLayout(right);
  layout->addLayout(columns);
  layout->addWidget(buildButtons());

  // Every field as wide as its picture: the layouts neither squeeze a date
  // nor stretch a four-digit member number.
  for (ui::EditField* f : findChildren<ui::EditField*>())
    f->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // This sets the first state: the holder's name in the header, the inactive light, and each
  // field's editability.
  showHeader();
  showActive();
  refreshFields();
}

ParcelDialog::~ParcelDialog() = default;

// --- Fields -----------------------------------------------------------------

ui::EditField* ParcelDialog::textField(const char* name, std::string& value, std::string_view picture) {
  auto* f = new ui::EditField;
  f->setObjectName(name);
  f->bindText(value, picture);
  // Each field writes straight into its member of parcel_, which lives as long as the dialog.
  // parcel_ is therefore always the text on screen, ready for saveParcel.
  connect(f, &ui::EditField::valueChanged, this, [f, &value] { value = f->textValue(); });
  return f;
}

ui::EditField* ParcelDialog::numberField(const char* name, double& value, int width, int decimals,
                                         std::string_view picture) {
  auto* f = new ui::EditField;
  f->setObjectName(name);
  // Width and decimals shape the shown value. Superficie, for example, is 7 wide with 2 decimals,
  // as in its picture "9999.99".
  f->bindNumber(output::Number(value, width, decimals), picture);
  // Only the numeric value is kept in parcel_; the width and decimals stay with the field.
  connect(f, &ui::EditField::valueChanged, this, [f, &value] { value = f->numberValue().value; });
  return f;
}

ui::EditField* ParcelDialog::dateField(const char* name, store::Date& value) {
  auto* f = new ui::EditField;
  f->setObjectName(name);
  f->bindDate(value);
  connect(f, &ui::EditField::valueChanged, this, [f, &value] { value = f->dateValue(); });
  return f;
}

QWidget* ParcelDialog::buildParcelData() {
  // Mode never changes, so every field given this predicate can be edited only in mode '1'.
  const auto dataMode = [this] { return mode_ == '1'; };
  auto* box = new QGroupBox("Datos de la parcela");
  QFormLayout* f = ui::rightAlignedForm();
  box->setLayout(f);

  numparcela_ = textField("Numparcela", parcel_.numparcela, "@!");
  numparcela_->setCheck([this](ui::EditField&) { return checkNumber(); });
  auto* parcela = textField("Parcela", parcel_.parcela);
  auto* superficie = numberField("Superficie", parcel_.superficie, 7, 2, "9999.99");
  auto* superfici2 = numberField("Superfici2", parcel_.superfici2, 7, 2, "9999.99");
  auto* contador = textField("ContadorId", parcel_.contadorId);
  auto* hidrante = textField("Hidrante", parcel_.hidrante);
  f->addRow(captionFor("Nº de contador/parcela", numparcela_), numparcela_);
  f->addRow(captionFor("Nombre de la parcela", parcela), parcela);
  f->addRow(captionFor("Superficie", superficie),
            widgetRow({superficie, captionFor("Superficie 2", superfici2), superfici2}));
  f->addRow(captionFor("Identificación contador", contador), contador);
  f->addRow(captionFor("Hidrante", hidrante), hidrante);
  std::vector<ui::EditField*> fields = {numparcela_, parcela, superficie, superfici2, contador, hidrante};
  // The four observation lines share one caption. The later rows get an empty label so the field
  // column stays aligned.
  for (size_t i = 0; i < 4; ++i) {
    auto* observa = textField(kObservaNames[i], parcel_.observa[i]);
    f->addRow(i == 0 ? captionFor("Observaciones", observa) : new QLabel, observa);
    fields.push_back(observa);
  }

  auto* provincia = textField("ProvinciaC", parcel_.provinciaC);
  auto* localidad = textField("LocalidadC", parcel_.localidadC);
  auto* poligono = textField("Poligono", parcel_.poligono);
  auto* parcelaCa = textField("ParcelaCa", parcel_.parcelaCa);
  f->addRow(
      captionFor("Catastro: provincia", provincia),
      widgetRow({provincia, captionFor("Municipio", localidad), localidad, captionFor("Polígono", poligono),
                 poligono, captionFor("Parcela", parcelaCa), parcelaCa}));
  fields.insert(fields.end(), {provincia, localidad, poligono, parcelaCa});
  // Cuenta, NoRecibo and the holder fields are not in this list; their rules are set apart.
  for (ui::EditField* field : fields) field->setEditableWhen(dataMode);

  noRecibo_ = new QCheckBox("Parcela no activa (no emitir recibo)");
  noRecibo_->setObjectName("NoRecibo");
  noRecibo_->setChecked(parcel_.noRecibo);
  // This is not an EditField, so refreshFields never touches it. Its enabled state is fixed here
  // by mode.
  noRecibo_->setEnabled(mode_ == '1');
  inactiveLight_ = new QLabel;
  inactiveLight_->setObjectName("parcelInactiveLight");
  inactiveLight_->setFixedSize(16, 16);
  inactiveLight_->setToolTip(toQt(" No emitir recibo - Parcela no activa "));
  connect(noRecibo_, &QCheckBox::toggled, this, [this](bool on) {
    parcel_.noRecibo = on;
    showActive();
  });
  f->addRow(new QLabel, widgetRow({noRecibo_, inactiveLight_}));

  cuenta_ = textField("Cuenta", parcel_.cuenta, "99999999999999999999");
  cuenta_->setToolTip(toQt(
      " Número de cuenta alternativo para cargo de recibos . Si se anota se tomará éste para los recibos "
      "generados. "));
  // The predicate reads payment_ when it is evaluated. Assigning a holder with a different payment
  // method changes this field once checkHolder calls refreshFields.
  cuenta_->setEditableWhen([this] { return mode_ == '1' && payment_ == 2; });
  cuenta_->setCheck([this](ui::EditField&) { return checkAccount(); });
  f->addRow(captionFor("Cuenta alternativa", cuenta_), cuenta_);
  return box;
}

QWidget* ParcelDialog::buildHolder() {
  auto* box = new QGroupBox("Titular de la parcela");
  auto* grid = new QGridLayout(box);
  numSocio_ = textField("NumSocio", parcel_.numSocio);
  numSocio_->setToolTip(toQt(" Introducir el número del socio al que se le asigna la parcela "));
  // The holder stays locked until Asignar sets holderOpen_. Asignar is enabled only in mode '1'
  // and never for a new parcel, so a new parcel keeps the SOCIOS member as holder.
  numSocio_->setEditableWhen([this] { return holderOpen_; });
  numSocio_->setCheck([this](ui::EditField&) { return checkHolder(); });
  nombre_ = textField("Nombre", parcel_.nombre);
  nombre_->setEditableWhen([this] { return holderOpen_; });
  auto* assign = new QPushButton("Asignar");
  assign->setObjectName("parcelAssign");
  assign->setAutoDefault(false);  // Enter is Aceptar's, wherever the focus stands
  assign->setToolTip(toQt(" Asignar esta parcela a otro socio "));
  assign->setEnabled(mode_ == '1' && !isNew_);
  connect(assign, &QPushButton::clicked, this, [this] {
    holderOpen_ = true;
    refreshFields();
    numSocio_->setFocus(Qt::OtherFocusReason);
  });
  grid->addWidget(captionFor("Nº de socio", numSocio_), 0, 0, Qt::AlignRight);
  grid->addWidget(widgetRow({numSocio_, assign}), 0, 1);
  grid->addWidget(captionFor("Nombre", nombre_), 1, 0, Qt::AlignRight);
  grid->addWidget(nombre_, 1, 1);
  return box;
}

QWidget* ParcelDialog::buildReadings() {
  auto* box = new QGroupBox("Lecturas del contador");
  auto* grid = new QGridLayout(box);
  // The last reading can be typed only in readings mode and only for a parcel that issues
  // receipts.
  const auto lastOpen = [this] { return mode_ == '2' && !parcel_.noRecibo; };
  // The previous reading stays locked until "Modificar lectura anterior" opens it.
  const auto previousOpen = [this] { return previousOpen_; };

  auto* actFecha = dateField("ActFecha", parcel_.actFecha);
  auto* actMetros = numberField("ActMetros", parcel_.actMetros, 8, 0, "99999999");
  auto* actObserva = textField("ActObserva", parcel_.actObserva);
  auto* antFecha = dateField("AntFecha", parcel_.antFecha);
  auto* antMetros = numberField("AntMetros", parcel_.antMetros, 8, 0, "99999999");
  auto* antObserva = textField("AntObserva", parcel_.antObserva);
  for (ui::EditField* f : {actFecha, actMetros, actObserva}) f->setEditableWhen(lastOpen);
  for (ui::EditField* f : {antFecha, antMetros, antObserva}) f->setEditableWhen(previousOpen);
  for (ui::EditField* f : {actMetros, antMetros})
    f->setCheck([this](ui::EditField&) { return checkConsumption(); });
  // Consumo can never be typed. Only checkConsumption changes it.
  consumo_ = numberField("Consumo", parcel_.consumo, 8, 0, "");
  consumo_->setEditableWhen([] { return false; });

  grid->addWidget(new QLabel("Fecha"), 0, 1);
  grid->addWidget(new QLabel("Lectura"), 0, 2);
  grid->addWidget(new QLabel("Observaciones"), 0, 3);
  grid->addWidget(captionFor("Última lectura", actFecha), 1, 0, Qt::AlignRight);
  grid->addWidget(actFecha, 1, 1);
  grid->addWidget(actMetros, 1, 2);
  grid->addWidget(actObserva, 1, 3);
  grid->addWidget(captionFor("Lectura anterior", antFecha), 2, 0, Qt::AlignRight);
  grid->addWidget(antFecha, 2, 1);
  grid->addWidget(antMetros, 2, 2);
  grid->addWidget(antObserva, 2, 3);
  grid->addWidget(captionFor("Consumo (m3)", consumo_), 3, 0, Qt::AlignRight);
  grid->addWidget(consumo_, 3, 2);

  auto* previous = new QPushButton("Modificar lectura anterior");
  previous->setObjectName("parcelPrevious");
  previous->setAutoDefault(false);
  previous->setToolTip(toQt(" Modificar lectura anterior "));
  previous->setEnabled(mode_ == '2');
  // The button opens the previous reading, re-applies editability so the fields unlock, and puts
  // the caret on its date.
  connect(previous, &QPushButton::clicked, this, [this, antFecha] {
    previousOpen_ = true;
    refreshFields();
    antFecha->setFocus(Qt::OtherFocusReason);
  });
  grid->addWidget(previous, 4, 1, 1, 3, Qt::AlignLeft);

  notActiveCaption_ = new QLabel(toQt(" PARCELA NO ACTIVA "));
  notActiveCaption_->setObjectName("parcelNotActive");
  notActiveCaption_->setStyleSheet("QLabel { color: blue; background: yellow; font-weight: bold; }");
  // Its visibility is set by showActive: only in mode '2' and for an inactive parcel.
  grid->addWidget(notActiveCaption_, 5, 0, 1, 4, Qt::AlignCenter);
  return box;
}

QWidget* ParcelDialog::buildButtons() {
  auto* acceptButton = new QPushButton("Aceptar");
  auto* cancelButton = new QPushButton("Cancelar");
  acceptButton->setObjectName("parcelAccept");
  cancelButton->setObjectName("parcelCancel");
  // Aceptar is the default button, which is why Asignar and the previous-reading button turn
  // auto-default off.
  acceptButton->setDefault(true);
  connect(acceptButton, &QPushButton::clicked, this, &ParcelDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &ParcelDialog::reject);
  auto* holder = new QWidget;
  QHBoxLayout* buttons = ui::buttonRow({acceptButton, cancelButton});
  buttons->setContentsMargins(0, 0, 0, 0);
  holder->setLayout(buttons);
  return holder;
}

// --- Checks -----------------------------------------------------------------

bool ParcelDialog::checkNumber() {
  // The check receives isNew_ and the number as it was on opening, not only the typed number.
  return VALIDANUMPARCELA(ws_.area("PARCELAS"), parcel_.numparcela, isNew_, storedNumber_, ui_);
}

bool ParcelDialog::checkConsumption() {
  // The warnings are about a reading just typed: indexes left as they were
  // (tabbing through the dialog) are not warned about again.
  const std::pair<double, double> indexes{parcel_.actMetros, parcel_.antMetros};
  // For example, readings loaded as 1200 and 1000 and passed over unchanged return at once. Typing
  // 1250 makes the pair differ, so it is stored and VALIDACONSUMO recomputes consumo and may warn.
  // The check always returns true: warnings never block the field.
  if (indexes == checkedIndexes_) return true;
  checkedIndexes_ = indexes;
  parcel_.consumo = VALIDACONSUMO(parcel_.actMetros, parcel_.antMetros, parcel_.superficie, limits_, ui_);
  // Consumo has no edit of its own to push the new value, so it is bound again to show it.
  consumo_->bindNumber(output::Number(parcel_.consumo, 8, 0), "");
  return true;
}

bool ParcelDialog::checkHolder() {
  // Both numbers go through memberNumber before being compared, so a holder number left as it was
  // passes without a lookup.
  const std::string typed = memberNumber(parcel_.numSocio);
  if (typed == memberNumber(holderChecked_)) return true;
  const std::optional<Holder> holder = VALIDASOCIO(ws_.area("SOCIOS"), typed, ui_);
  // A number VALIDASOCIO does not return a holder for is refused, and the focus stays on the
  // field.
  if (!holder) return false;
  // The found number and name replace what was typed. They are bound again because the fields only
  // send values to parcel_, not back from it.
  parcel_.numSocio = holder->numSocio;
  parcel_.nombre = holder->nombre;
  holderChecked_ = holder->numSocio;
  numSocio_->bindText(parcel_.numSocio);
  nombre_->bindText(parcel_.nombre);
  // The new holder's payment method is read so that Cuenta's editability and checkAccount follow
  // the new holder.
  payment_ = holderPayment(ws_, parcel_.numSocio);
  showHeader();
  refreshFields();
  return true;
}

bool ParcelDialog::checkAccount() { return VALIDACUENTAPARCELA(parcel_.cuenta, payment_, ui_); }

// --- Showing ----------------------------------------------------------------

void ParcelDialog::showHeader() {
  // The header shows the trimmed holder name, converted from Windows-1252.
  header_->setText(toQt(output::utf8FromCp1252(output::ALLTRIM(parcel_.nombre))));
}

void ParcelDialog::showActive() {
  const bool inactive = parcel_.noRecibo;
  // The 16 by 16 label with an 8-pixel radius draws as a round light: red for an inactive parcel,
  // the palette's mid colour otherwise.
  inactiveLight_->setStyleSheet(inactive ? "QLabel { background: red; border-radius: 8px; }"
                                         : "QLabel { background: palette(mid); border-radius: 8px; }");
  notActiveCaption_->setVisible(mode_ == '2' && inactive);
}

void ParcelDialog::refreshFields() {
  // Every field is refreshed after holderOpen_, previousOpen_ or payment_ changes, so the
  // predicates given to setEditableWhen are applied again.
  for (ui::EditField* f : findChildren<ui::EditField*>()) f->refresh();
}

void ParcelDialog::accept() {
  // The number (even never typed), a holder typed and the account are
  // checked once more. runCheck also takes the place of the check a field
  // just left still has queued, so a refusal is shown once; fields that
  // cannot be edited now pass.
  if (!numparcela_->runCheck() || !numSocio_->runCheck() || !cuenta_->runCheck()) return;
  // An index typed and Aceptar pressed straight away is checked as if left.
  if (mode_ == '2') checkConsumption();
  // When the save fails the dialog stays open with the edits, and saved_ stays false.
  if (!saveParcel(ui_, ws_, parcel_, isNew_, mode_, sleep_)) return;
  saved_ = true;
  QDialog::accept();
}

bool ALTAPARCELA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, char mode, bool isNew) {
  ParcelDialog dialog(ui, ws, mode, isNew, parent);
  dialog.exec();
  // This is true only when Aceptar saved the parcel. Cancelar or closing the window gives false.
  return dialog.saved();
}

}  // namespace canalix::members
