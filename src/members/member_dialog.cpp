// The member dialog. Edit fields are named after the SOCIOS fields they edit
// and the radio buttons after the field and their value ("IS3", "Pago2"), so
// that the tests find them by the record's vocabulary.
#include "members/member_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/account_sepa_dialog.h"
#include "members/bank_codes.h"
#include "members/nif_lookup.h"
#include "members/notes_dialog.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::PADR;
using ui::toQt;

// The photograph's icon area; the button around it is 8 pixels larger each way.
constexpr QSize kPhotoSize(150, 180);

constexpr std::string_view kDocumentTip =
    "El Número de Documento Identificativo debe tener 10 dígitos en el caso del NIF, NIE y Pasaporte.\n"
    "Si se trata del NIF o Pasaporte añada tantos ceros a la izquierda como sea necesario.\n"
    "Si se trata del NIE (Tarjeta de extranjero) añada un cero a la derecha de la  X, y o Z  si fuera "
    "necesario.";

// The chooser's types, as the photograph has always offered them, opening on
// JPEG; the file dialog writes each pattern after its name.
const std::vector<ui::FileFilter>& imageFilters() {
  static const std::vector<ui::FileFilter> filters = {
      {"Bitmap", "*.bmp"}, {"DIB", "*.dib"},   {"PCX", "*.pcx"}, {"JPEG", "*.jpg", true},
      {"GIF", "*.gif"},    {"TARGA", "*.tga"}, {"RLE", "*.rle"}, {"All Files", "*"},
  };
  return filters;
}

// Width of SOCIOS field `name` in the catalogue; textField pads each value to it.
int fieldWidth(const char* name) { return store::catalogueField("SOCIOS", name).width; }

// Votes as typed ("5  ", " 12") written as stored: right-aligned, blank when none.
std::string votesText(const std::string& typed) {
  // Spaces anywhere are dropped and the digits padded to three: "5  " becomes "  5", "1 2" becomes
  // " 12", and all blanks give three blanks.
  std::string digits;
  for (char c : typed)
    if (c != ' ') digits += c;
  return digits.empty() ? std::string(3, ' ') : output::PADL(digits, 3);
}

}  // namespace

MemberDialog::MemberDialog(ui::UiPort& ui, store::Workspace& ws, bool isNew, std::string_view title,
                           QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), isNew_(isNew), rule_(readVoteRule(ws)) {
  if (isNew) {
    form_ = newMemberForm(ws);
  } else {
    form_ = readMemberForm(ws.area("SOCIOS"));
    // Edit mode only: rule_ is already set in the initializer list, so votes and surface are
    // adjusted by it before any field binds to form_.
    applyVotesOnOpen(ws, form_, rule_);
  }
  std::string caption(title);
  // The stored name is CP1252; it is trimmed and converted to UTF-8 before it reaches Qt.
  if (!isNew) caption += " del socio " + output::utf8FromCp1252(ALLTRIM(form_.nombre));
  setObjectName("SOCIOS");
  setWindowTitle(toQt(caption));
  setProperty("helpTopic", "04. Socios");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(buildTop());
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // Only the left column stretches; the photo and votes column keeps its natural width.
  columns->addLayout(left, 1);
  columns->addLayout(right);
  layout->addLayout(columns);
  left->addWidget(buildNames());
  left->addWidget(buildDocument());
  left->addWidget(buildContact());
  left->addWidget(buildAddress());
  right->addWidget(buildPhoto());
  right->addWidget(buildVotes());
  right->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(buildRemarks(), 1);
  bottom->addWidget(buildPayment());
  layout->addLayout(bottom);

  auto* acceptButton = new QPushButton("Aceptar", this);
  acceptButton->setObjectName("memberAccept");
  // Aceptar is the default button, which is why the SEPA and notes buttons turn autoDefault off.
  acceptButton->setDefault(true);
  auto* cancelButton = new QPushButton("Cancelar", this);
  cancelButton->setObjectName("memberCancel");
  layout->addLayout(ui::buttonRow({acceptButton, cancelButton}));
  connect(acceptButton, &QPushButton::clicked, this, &MemberDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &MemberDialog::reject);

  // Runs after every group is built, because it finds the fields by object name and skips any that
  // do not exist.
  setTemplateTabOrder(acceptButton, cancelButton);
  // These three read form_ into widgets that now exist, so the first view already matches the
  // record: name rows for the sex, account and SEPA for the payment method, and the photograph.
  showNameFields();
  paymentChanged();
  showPhoto();
  // A blank sex puts focus on Sexo; a company starts on Razon, anyone else on the first surname.
  if (ALLTRIM(form_.sexo).empty()) {
    sexo_->setFocus(Qt::OtherFocusReason);
  } else {
    (form_.sexo == "E" ? razon_ : ape1_)->setFocus(Qt::OtherFocusReason);
  }
}

MemberDialog::~MemberDialog() = default;

// Tab follows the fields in the order of the template: the sex, the names,
// the document, telephones and address, remarks, account, votes, payment,
// and only then the inactive box and the photograph.
void MemberDialog::setTemplateTabOrder(QWidget* acceptButton, QWidget* cancelButton) {
  std::vector<QWidget*> order;
  const auto add = [&](const char* name) {
    // A name with no matching child is left out instead of breaking the chain.
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) order.push_back(w);
  };
  for (const char* name : {"Sexo", "Razon", "Ape1", "Ape2", "Nomb"}) add(name);
  // Radio buttons join in the order they were added to the group, which is their ids 1, 2 and so
  // on.
  for (QAbstractButton* b : documentGroup_->buttons()) order.push_back(b);
  for (const char* name : {"Nif", "Telefono1", "Telefono2", "Fax", "Email", "Domicilio", "Cpostal", "Localidad",
                           "Provincia", "Observa1", "Observa2", "Observa3", "Observa4", "Cuenta", "memberSepa",
                           "Votos", "Superficie"})
    add(name);
  for (QAbstractButton* b : paymentGroup_->buttons()) order.push_back(b);
  for (const char* name : {"Inactivo", "Foto", "memberNotes"}) add(name);
  order.push_back(acceptButton);
  order.push_back(cancelButton);
  // Each widget is chained to the next, so N widgets take N-1 calls and give one continuous order
  // ending on Cancelar.
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// --- Controls ---------------------------------------------------------------

ui::EditField* MemberDialog::textField(const char* name, std::string& value, std::string_view picture) {
  // Padded to the catalogue width first, so the field offers the whole width and form_ keeps
  // fixed-width text.
  value = PADR(value, fieldWidth(name));
  auto* f = new ui::EditField;
  f->setObjectName(name);
  f->bindText(value, picture);
  f->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // as wide as the field's characters
  // Writes back into the referenced member of form_ on every change; form_ belongs to the dialog,
  // so it outlives the field.
  connect(f, &ui::EditField::valueChanged, this, [f, &value] { value = f->textValue(); });
  return f;
}

QWidget* MemberDialog::radios(const char* name, std::initializer_list<const char*> texts, int value,
                              QButtonGroup*& group, bool across) {
  auto* box = new QWidget;
  box->setObjectName(name);
  QBoxLayout* layout = across ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  group = new QButtonGroup(box);
  // Ids start at 1 and match the stored codes; object names become the name plus the id, such as
  // "Pago2".
  int id = 1;
  for (const char* text : texts) {
    auto* button = new QRadioButton(toQt(text), box);
    button->setObjectName(QString::fromLatin1(name) + QString::number(id));
    group->addButton(button, id);
    layout->addWidget(button);
    ++id;
  }
  // A value with no button, such as 0, leaves the group with none checked.
  if (QAbstractButton* b = group->button(value)) b->setChecked(true);
  return box;
}

// --- Layout -----------------------------------------------------------------

QWidget* MemberDialog::buildTop() {
  auto* top = new QWidget;
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  auto* number = new QLineEdit(toQt(output::utf8FromCp1252(ALLTRIM(form_.numSocio))));
  number->setObjectName("NumSocio");
  number->setReadOnly(true);
  number->setFocusPolicy(Qt::NoFocus);
  // Wide enough for five digits plus 12 pixels of frame.
  number->setFixedWidth(number->fontMetrics().horizontalAdvance("99999") + 12);
  number->setAlignment(Qt::AlignRight);
  row->addWidget(new QLabel("Número de socio"));
  row->addWidget(number);
  row->addSpacing(24);

  sexo_ = textField("Sexo", form_.sexo, "@!");
  // A rejected sex alerts and returns false, which keeps the value from being accepted.
  sexo_->setCheck([this](ui::EditField& f) {
    if (sexAccepted(f.textValue())) return true;
    ui_.alert(kSexMessage, kAttentionTitle);
    return false;
  });
  // Each change of the sex reshapes the name rows at once.
  connect(sexo_, &ui::EditField::valueChanged, this, &MemberDialog::showNameFields);
  auto* sexCaption = new QLabel("Sexo");
  sexCaption->setBuddy(sexo_);
  row->addWidget(sexCaption);
  row->addWidget(sexo_);
  row->addWidget(new QLabel("(H hombre, M mujer, E empresa)"));
  row->addStretch();

  auto* inactive = new QCheckBox("Inactivo");
  inactive->setObjectName("Inactivo");
  inactive->setChecked(form_.inactivo);
  inactiveLight_ = new QLabel;
  inactiveLight_->setObjectName("inactiveLight");
  inactiveLight_->setToolTip("Socio inactivo");
  inactiveLight_->setFixedSize(16, 16);
  // Keeps form_.inactivo, the light's colour and its lit property in step; called once below for
  // the initial state, then on each toggle.
  const auto light = [this](bool on) {
    form_.inactivo = on;
    inactiveLight_->setStyleSheet(on ? "background: #d01010; border-radius: 8px;"
                                     : "background: #c8c8c8; border-radius: 8px;");
    inactiveLight_->setProperty("lit", on);
  };
  connect(inactive, &QCheckBox::toggled, this, light);
  light(form_.inactivo);
  row->addWidget(inactive);
  row->addWidget(inactiveLight_);
  return top;
}

QGroupBox* MemberDialog::buildNames() {
  auto* box = new QGroupBox("Nombre");
  auto* grid = new QGridLayout(box);
  ape1_ = textField("Ape1", form_.ape1, "@!");
  ape2_ = textField("Ape2", form_.ape2, "@!");
  nomb_ = textField("Nomb", form_.nomb, "@!");
  razon_ = textField("Razon", form_.razon, "@!");
  // Three caption rows; showNameFields sets their texts and visibility and moves the second
  // caption's buddy between Ape2 and Razon.
  for (size_t i = 0; i < nameCaptions_.size(); ++i) {
    nameCaptions_[i] = new QLabel;
    nameCaptions_[i]->setObjectName(QString("nameCaption%1").arg(i + 1));
    nameCaptions_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(nameCaptions_[i], int(i), 0);
  }
  nameCaptions_[0]->setBuddy(ape1_);
  grid->addWidget(ape1_, 0, 1, Qt::AlignLeft);
  // The company name takes the row of the second surname.
  auto* middle = new QHBoxLayout;
  middle->addWidget(ape2_);
  middle->addWidget(razon_);
  middle->addStretch();
  grid->addLayout(middle, 1, 1);
  grid->addWidget(nomb_, 2, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  return box;
}

QGroupBox* MemberDialog::buildDocument() {
  auto* box = new QGroupBox("Documento identificativo");
  auto* row = new QHBoxLayout(box);
  QWidget* types = radios("IS", {"NIF", "Pasaporte", "NIE", "CIF"}, form_.is, documentGroup_, true);
  // Only the button switched on updates form_.is; the off-toggle of the previous button is
  // ignored.
  connect(documentGroup_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) form_.is = id;
  });
  row->addWidget(types);

  ui::EditField* nif = textField("Nif", form_.nif, "@!");
  nif->setToolTip(toQt(kDocumentTip));
  nif->setCheck([this](ui::EditField& f) {
    // Reads form_.is at check time, so the document type chosen last governs how the number is
    // validated; the lookup over SOCIOS is built on every check.
    return VALIDADNI(f.textValue(), form_.is, isNew_, ui_, membersNifLookup(ws_.area("SOCIOS")));
  });
  auto* caption = new QLabel("Número");
  caption->setBuddy(nif);
  row->addSpacing(12);
  row->addWidget(caption);
  row->addWidget(nif);
  row->addStretch();
  return box;
}

QGroupBox* MemberDialog::buildAddress() {
  auto* box = new QGroupBox("Domicilio");
  QFormLayout* f = ui::rightAlignedForm();
  box->setLayout(f);
  f->addRow("Domicilio", textField("Domicilio", form_.domicilio));
  auto* place = new QHBoxLayout;
  place->addWidget(textField("Cpostal", form_.cpostal, "99999"));
  auto* town = new QLabel("Localidad");
  place->addWidget(town);
  ui::EditField* localidad = textField("Localidad", form_.localidad, "@!");
  town->setBuddy(localidad);
  place->addWidget(localidad);
  place->addStretch();
  f->addRow("Código postal", place);
  f->addRow("Provincia", textField("Provincia", form_.provincia, "@!"));
  return box;
}

QGroupBox* MemberDialog::buildContact() {
  auto* box = new QGroupBox("Teléfonos y correo");
  auto* grid = new QGridLayout(box);
  const auto add = [grid](const char* text, QWidget* field, int row, int column) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1, Qt::AlignLeft);
  };
  add("Teléfono 1", textField("Telefono1", form_.telefono1), 0, 0);
  add("Teléfono 2", textField("Telefono2", form_.telefono2), 0, 2);
  add("Fax", textField("Fax", form_.fax), 0, 4);
  auto* email = textField("Email", form_.email);
  auto* label = new QLabel("E-mail");
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(email);
  grid->addWidget(label, 1, 0);
  // The e-mail spans columns 1 to 5; column 6 takes the spare width so the fields stay to the
  // left.
  grid->addWidget(email, 1, 1, 1, 5, Qt::AlignLeft);
  grid->setColumnStretch(6, 1);
  return box;
}

QGroupBox* MemberDialog::buildRemarks() {
  auto* box = new QGroupBox("Observaciones");
  auto* lines = new QVBoxLayout(box);
  // One field per remark line, named Observa1, Observa2 and so on, matching the names in the tab
  // order.
  for (size_t i = 0; i < form_.observa.size(); ++i) {
    const std::string name = "Observa" + std::to_string(i + 1);
    lines->addWidget(textField(name.c_str(), form_.observa[i]), 0, Qt::AlignLeft);
  }
  lines->addStretch();
  return box;
}

QGroupBox* MemberDialog::buildPayment() {
  auto* box = new QGroupBox("Forma de pago");
  auto* layout = new QVBoxLayout(box);
  QWidget* methods = radios("Pago", {"Abono en cta. comunidad", "Domiciliación bancaria", "En metálico"},
                            form_.pago, paymentGroup_);
  connect(paymentGroup_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // The off-toggle is ignored; the newly checked method is stored, then the account and the SEPA
    // button follow it.
    if (!on) return;
    form_.pago = id;
    paymentChanged();
  });
  layout->addWidget(methods);

  cuenta_ = textField("Cuenta", form_.cuenta, "99999999999999999999");
  // Method 2 is the second radio button, Domiciliación bancaria; only then can the account be
  // typed.
  cuenta_->setEditableWhen([this] { return form_.pago == 2; });
  // The payment method is passed along, so the check can depend on it.
  cuenta_->setCheck([this](ui::EditField& f) { return VALIDACUENTA(f.textValue(), form_.pago, ui_); });
  // The SEPA button needs a 20-character account, so each edit re-evaluates it.
  connect(cuenta_, &ui::EditField::valueChanged, this, &MemberDialog::paymentChanged);
  sepa_ = new QPushButton(ui::bitmapIcon("CONTABLE"), "Datos SEPA");
  sepa_->setObjectName("memberSepa");
  sepa_->setAutoDefault(false);  // Enter is Aceptar's
  // Hidden for other methods, it keeps its room: the dialog does not change width.
  QSizePolicy keepRoom = sepa_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  sepa_->setSizePolicy(keepRoom);
  sepa_->setToolTip(" Datos adicionales cuenta bancaria ");
  connect(sepa_, &QPushButton::clicked, this, &MemberDialog::openSepaData);
  auto* account = new QHBoxLayout;
  auto* caption = new QLabel("Cuenta");
  caption->setBuddy(cuenta_);
  account->addWidget(caption);
  account->addWidget(cuenta_);
  account->addWidget(sepa_);
  account->addStretch();
  layout->addLayout(account);
  layout->addStretch();
  return box;
}

QGroupBox* MemberDialog::buildVotes() {
  auto* box = new QGroupBox("Votos y superficie");
  QFormLayout* f = ui::rightAlignedForm();
  box->setLayout(f);
  // Bound directly rather than through textField, so there is no catalogue padding; votesText
  // stores the typed digits right-aligned in three places.
  auto* votes = new ui::EditField;
  votes->setObjectName("Votos");
  votes->bindText(form_.votos, "999");
  connect(votes, &ui::EditField::valueChanged, this,
          [this, votes] { form_.votos = votesText(votes->textValue()); });
  auto* surface = new ui::EditField;
  surface->setObjectName("Superficie");
  // Seven places with two decimals, matching the 9999.99 picture.
  surface->bindNumber(output::Number(form_.superficie, 7, 2), "9999.99");
  connect(surface, &ui::EditField::valueChanged, this,
          [this, surface] { form_.superficie = surface->numberValue().value; });
  // With AutoVoto on, both values are computed and stay read-only.
  for (ui::EditField* field : {votes, surface}) field->setEditableWhen([this] { return !rule_.autoVoto; });
  f->addRow("Votos", votes);
  f->addRow("Superficie", surface);
  return box;
}

QWidget* MemberDialog::buildPhoto() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  photo_ = new QToolButton;
  photo_->setObjectName("Foto");
  photo_->setToolTip("Elegir fotografía (archivo de imagen)");
  photo_->setFixedSize(kPhotoSize + QSize(8, 8));
  photo_->setIconSize(kPhotoSize);
  photo_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(photo_, &QToolButton::clicked, this, &MemberDialog::choosePhoto);
  layout->addWidget(photo_, 0, Qt::AlignHCenter);

  auto* notes = new QPushButton(ui::bitmapIcon("EDITOR"), "Notas");
  notes->setObjectName("memberNotes");
  notes->setAutoDefault(false);
  notes->setToolTip("Notas del socio");
  // A member being created has no record yet to keep notes for.
  notes->setEnabled(!isNew_);
  connect(notes, &QPushButton::clicked, this, &MemberDialog::openNotes);
  layout->addWidget(notes);
  return holder;
}

// --- Rules ------------------------------------------------------------------

void MemberDialog::showNameFields() {
  const bool company = form_.sexo == "E";
  razon_->setVisible(company);
  for (ui::EditField* f : {ape1_, ape2_, nomb_}) f->setVisible(!company);
  const std::array<std::string_view, 3> captions = nameCaptions(form_.sexo);
  for (size_t i = 0; i < captions.size(); ++i) {
    nameCaptions_[i]->setText(toQt(captions[i]));
    nameCaptions_[i]->setVisible(!captions[i].empty());  // no empty rows around the company name
  }
  nameCaptions_[1]->setBuddy(company ? razon_ : ape2_);
}

void MemberDialog::paymentChanged() {
  // The account's editability depends on form_.pago, so it is refreshed first.
  cuenta_->refresh();
  const bool debit = form_.pago == 2;
  // Hidden rather than disabled for the other methods; the size policy set in buildPayment keeps
  // its room.
  sepa_->setVisible(debit);
  // The SEPA data belong to a stored record: a new member has none until saved.
  sepa_->setEnabled(debit && !isNew_ && ALLTRIM(form_.cuenta).size() == 20);
}

void MemberDialog::choosePhoto() {
  const auto chosen = ui_.openFile(kPhotoChooserTitle, ws_.dataDir(), imageFilters());
  if (!chosen) return;  // cancelled: the photograph stays as it was
  const PhotoPath path = photoPathFor(*chosen, ws_.dataDir());
  // A choice that showVerdict refuses keeps the previous photograph.
  if (!showVerdict(path.verdict, ui_)) return;
  // The stored text comes from photoPathFor, not from the raw chosen path.
  form_.foto = path.text;
  showPhoto();
}

void MemberDialog::showPhoto() {
  QPixmap picture;
  // No file, or an image that cannot be loaded, leaves the pixmap null, and the text is shown
  // instead.
  if (const auto file = photoFile(form_.foto, ws_.dataDir())) picture.load(ui::pathToQt(*file));
  if (picture.isNull()) {
    photo_->setIcon(QIcon());
    photo_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    photo_->setText("Sin fotografía");
  } else {
    // Scaled to fit 150 by 180 while keeping its proportions.
    photo_->setIcon(QIcon(picture.scaled(kPhotoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    photo_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
}

void MemberDialog::openSepaData() {
  // Passes the account as typed in the dialog, which may not be saved yet.
  DATOSADICIONALESCUENTA(this, ui_, ws_, ws_.area("SOCIOS"), form_.cuenta);
}

void MemberDialog::openNotes() { NOTASPER(this, ui_, ws_); }

// --- Saving -----------------------------------------------------------------

void MemberDialog::accept() {
  // Every field's check runs first; any failure keeps the dialog open.
  if (!ui::EditField::checkAll(this)) return;
  // The account is checked again with the current form_.pago; on failure, focus goes to the
  // account field.
  if (!VALIDACUENTA(form_.cuenta, form_.pago, ui_)) {
    cuenta_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A refused save returns with what was typed still in the dialog; saved_ is set before closing
  // so ALTASOCIO can report it.
  if (!saveMember(ui_, ws_, form_, isNew_, sleep_)) return;
  saved_ = true;
  QDialog::accept();
}

bool ALTASOCIO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, bool isNew) {
  // Editing needs a member to stand on; past the last one there is none.
  if (!isNew && ws.area("SOCIOS").Eof()) return false;
  MemberDialog dialog(ui, ws, isNew, isNew ? kNewMemberTitle : kEditMemberTitle, parent);
  // Modal: it returns when the dialog closes either way, and only saved() tells a save from a
  // cancel.
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::members
