// The member dialog as the user meets it over a real data directory: typed
// into with QTest, its radio buttons and buttons clicked, the photograph
// chosen through the port's file chooser, and SOCIOS read afterwards as
// another copy of the program reads it.
#include "members/member_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/lock_refusal.h"
#include "common/screenshot.h"
#include "member_fixture.h"
#include "members/account_sepa_dialog.h"
#include "members/notes_dialog.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/qt/edit_field.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;

// A 20-digit account the dialog accepts as valid. The SEPA test expects the IBAN shown to be
// "ES91" followed by these digits.
const std::string kAccount = "21000418450200051332";

using canalix::testing::control;
using canalix::testing::typeKeys;

// Runs the member dialog over a real data directory. The configuration's postcode, town and
// province are the defaults a new member starts with.
class MemberDialogTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("Cpostal", std::string("18600"));
      f.put("Localidad", std::string("MOTRIL"));
      f.put("Provincia", std::string("GRANADA"));
    });
  }

  // New mode, or edit mode on the member SOCIOS stands on.
  std::unique_ptr<MemberDialog> open(bool isNew) {
    // The title constant depends on the mode; the edit title later gets the member's name.
    auto d = std::make_unique<MemberDialog>(port, *ws, isNew, isNew ? kNewMemberTitle : kEditMemberTitle);
    // Replaced by a sleeper that returns at once, so the waits between attempts on a locked record
    // cost no time.
    d->setLockSleeper([](std::chrono::milliseconds) {});
    // Shown and activated so that focus and typed keys reach its fields.
    canalix::testing::showActive(*d);
    return d;
  }
  // Member "   3" with a full record; SOCIOS stands on it.
  uint32_t storedMember() {
    // addMember returns the record number. Pago 2 is direct debit with a valid account, and Votos
    // is stored right-aligned in three characters.
    return addMember("   3", "PEREZ GARCIA JUAN", false, [](store::WorkArea& s) {
      s.put("Sexo", std::string("H"));
      s.put("Ape1", std::string("PEREZ"));
      s.put("Ape2", std::string("GARCIA"));
      s.put("Nomb", std::string("JUAN"));
      s.put("Nif", std::string("012345678Z"));
      s.put("Cuenta", kAccount);
      s.put("Pago", 2.0);
      s.put("Votos", std::string("  4"));
      s.put("Superficie", 12.5);
    });
  }

  static ui::EditField* field(QWidget& d, const char* name) { return control<ui::EditField>(d, name); }
  static void typeInto(QWidget& d, const char* name, const char* utf8) {
    canalix::testing::typeIntoField(field(d, name), utf8);
  }
  // Clicks six pixels from the left edge at mid-height, which lands on a radio button's or check
  // box's indicator. Processing events lets the slots run before the test looks at the result.
  static void click(QWidget& d, const char* name) {
    auto* b = control<QAbstractButton>(d, name);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QApplication::processEvents();
  }
  static QStringList captions(QWidget& d) {
    QStringList texts;
    for (const char* name : {"nameCaption1", "nameCaption2", "nameCaption3"})
      texts << control<QLabel>(d, name)->text();
    return texts;
  }

  // The table's raw bytes, compared before and after to prove that nothing was written.
  std::string tableBytes() const {
    std::ifstream in(dir / "SOCIOS.DBF", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Field text with its padding trimmed.
  static std::string text(Reader& r, const char* f) { return ALLTRIM(r.area->getText(f)); }
};

TEST_F(MemberDialogTest, TheFirstMemberOfAnEmptyTableIsNumberOne) {
  auto d = open(true);
  EXPECT_EQ(d->windowTitle(), "Alta de nuevo Socio");
  // No number is shown while the dialog is open; one is assigned only when the record is written.
  EXPECT_EQ(control<QLineEdit>(*d, "NumSocio")->text(), "") << "the number is taken on saving";
  EXPECT_TRUE(field(*d, "Sexo")->hasFocus());
  EXPECT_TRUE(control<QRadioButton>(*d, "IS1")->isChecked());
  EXPECT_TRUE(control<QRadioButton>(*d, "Pago1")->isChecked());
  // The town comes from the configuration fixed in SetUp.
  EXPECT_EQ(ALLTRIM(field(*d, "Localidad")->textValue()), "MOTRIL");
  typeInto(*d, "Sexo", "h");
  typeInto(*d, "Ape1", "pérez");
  typeInto(*d, "Ape2", "garcía");
  typeInto(*d, "Nomb", "juan");
  typeInto(*d, "Nif", "012345678z");
  typeInto(*d, "Telefono1", "958123456");
  click(*d, "memberAccept");
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(d->saved());
  EXPECT_TRUE(port.calls().empty()) << port.dump();

  auto r = reader("SOCIOS");
  ASSERT_EQ(r.column("NumSocio"), std::vector<std::string>{"   1"});
  r.area->DBGOTOP();
  // Upper-casing touches only a to z, so the accented letters keep their case while the rest turn
  // upper.
  EXPECT_EQ(utf8(text(r, "Nombre")), "PéREZ GARCíA JUAN") << "only a to z are upper-cased";
  // Sex H gives the title "Sr. Don", padded to the field's nine characters.
  EXPECT_EQ(utf8(r.area->getText("Tratami")), "Sr. Don  ");
  EXPECT_EQ(r.area->getText("Nif"), "012345678Z");
  EXPECT_EQ(text(r, "Telefono1"), "958123456");
  EXPECT_EQ(r.area->getText("Cpostal"), "18600");
  EXPECT_EQ(text(r, "Provincia"), "GRANADA");
  // A new member gets the photograph name FOTO.BMP, and payment method and IS both start at 1.
  EXPECT_EQ(text(r, "Foto"), "FOTO.BMP");
  EXPECT_EQ(r.area->getNumber("Pago"), 1);
  EXPECT_EQ(r.area->getNumber("IS"), 1);
}

TEST_F(MemberDialogTest, InactiveMembersHiddenFromTheListStillCountForTheNumber) {
  // Members 1 to 7, with only number 7 inactive. STR right-aligns each number in four characters.
  for (int n = 1; n <= 7; ++n) addMember(output::STR(n, 4), "SOCIO " + std::to_string(n), n == 7);
  store::WorkArea& socios = ws->area("SOCIOS");
  // The filter hides member 7 from the list, as the member window does.
  socios.DBSETFILTER([](store::WorkArea& s) { return !s.getLogical("Inactivo"); }, "!SOCIOS->Inactivo");
  socios.DBGOTOP();
  auto d = open(true);
  typeInto(*d, "Sexo", "m");
  typeInto(*d, "Ape1", "ruiz");
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  // The new number is 8, one past the inactive member. The highest number is therefore found with
  // the filter ignored, and 7 is never reused.
  EXPECT_EQ(d->form().numSocio, "   8");
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   8"));
  // Sex M gives "Sra. Doña", which fills all nine characters.
  EXPECT_EQ(utf8(r.area->getText("Tratami")), "Sra. Doña");
}

TEST_F(MemberDialogTest, TheNameFieldsFollowTheSexAtOnce) {
  struct Case {
    const char* sexo;
    bool company;
    QStringList captions;
  };
  // The sequence goes to a company and back to a person twice. Each switch must show or hide Razon
  // against the surname and name fields, and change the middle caption to "Razón Social" and back.
  const std::vector<Case> cases = {
      {"e", true, {"", "Razón Social", ""}},
      {"h", false, {"Primer Apellido", "Segundo Apellido", "Nombre"}},
      {"e", true, {"", "Razón Social", ""}},
      {"m", false, {"Primer Apellido", "Segundo Apellido", "Nombre"}},
  };
  auto d = open(true);
  EXPECT_EQ(captions(*d), (QStringList{"Primer Apellido", "Segundo Apellido", "Nombre"}))
      << "blank sex: a person";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sexo);
    ui::EditField* sexo = field(*d, "Sexo");
    sexo->setFocus(Qt::TabFocusReason);
    typeKeys(sexo, c.sexo);  // shown as soon as it is typed, before the field is left
    EXPECT_EQ(field(*d, "Razon")->isVisible(), c.company);
    for (const char* name : {"Ape1", "Ape2", "Nomb"})
      EXPECT_EQ(field(*d, name)->isVisible(), !c.company) << name;
    EXPECT_EQ(captions(*d), c.captions);
    // Tab accepts a valid sex and moves the focus on. A refused value would keep it.
    QTest::keyClick(sexo, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(sexo->hasFocus()) << "accepted";
  }
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, ACompanyKeepsBlankSurnamesAndItsNameAsTheFullName) {
  auto d = open(true);
  // Person names are typed first, then the sex is changed to E, to check that they are not saved
  // for a company.
  typeInto(*d, "Sexo", "h");
  typeInto(*d, "Ape1", "perez");
  typeInto(*d, "Nomb", "juan");
  typeInto(*d, "Sexo", "e");
  typeInto(*d, "Razon", "riegos del sur sl");
  click(*d, "IS4");
  typeInto(*d, "Nif", "b18123456");
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   1"));
  // The surnames and first name are stored as blanks, 15 spaces, even though they were typed
  // before the switch.
  EXPECT_EQ(r.area->getText("Ape1"), std::string(15, ' '));
  EXPECT_EQ(r.area->getText("Nomb"), std::string(15, ' '));
  EXPECT_EQ(text(r, "Razon"), "RIEGOS DEL SUR SL");
  // Nombre, the full name the lists show, takes the company name upper-cased, and Tratami is
  // blank.
  EXPECT_EQ(text(r, "Nombre"), "RIEGOS DEL SUR SL");
  EXPECT_EQ(r.area->getText("Tratami"), std::string(9, ' '));
  EXPECT_EQ(r.area->getText("Sexo"), "E");
  EXPECT_EQ(r.area->getNumber("IS"), 4);
  // The NIF is upper-cased like the other text fields.
  EXPECT_EQ(text(r, "Nif"), "B18123456");
}

// AutoVoto on, 1 m2 per unit, first band 100 to 1000 m2 with 1 vote, one
// more per Desde2m2 begun: what the dialog shows and saves.
TEST_F(MemberDialogTest, VotesAndSurfaceComeFromTheParcelsByTheBands) {
  // Worked cases: below 100 m2 no vote; 100 to 1000 m2 gives one vote; 1000.5 still one; 1001
  // begins a first band of 500 and gives two. For 1501, 501 m2 above 1000 begins two bands: 1 + 2
  // = 3. With Desde2m2 at 0 no votes are added beyond the first.
  struct Case {
    double m2;
    double desde2m2;
    const char* votos;
  };
  const std::vector<Case> cases = {
      {99, 500, "  0"},   {100, 500, "  1"},  {1000, 500, "  1"}, {1000.5, 500, "  1"},
      {1001, 500, "  2"}, {1500, 500, "  2"}, {1501, 500, "  3"}, {1501, 0, "  1"},  // no further votes
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m2) + " m2, " + std::to_string(c.desde2m2));
    // The bands are set again for each case because Desde2m2 changes.
    setVoteBands(c.desde2m2);
    // Each case gets a new member and a parcel numbered after it (00001, 00002…), so no earlier
    // case's parcel adds to this member's surface.
    const std::string number = output::STR(++n, 4);
    const std::string parcel = output::PADL(std::to_string(n), 5, '0');
    addParcel(parcel, number, c.m2);
    const uint32_t recno =
        addMember(number, "SOCIO", false, [](store::WorkArea& s) { s.put("Sexo", std::string("H")); });
    // Edit mode opens on the member just added, which SOCIOS stands on after addMember.
    auto d = open(false);
    EXPECT_EQ(field(*d, "Votos")->textValue(), c.votos);
    EXPECT_DOUBLE_EQ(field(*d, "Superficie")->numberValue().value, c.m2);
    // Both fields are computed from the parcels when AutoVoto is on, so they cannot be typed into.
    EXPECT_TRUE(field(*d, "Votos")->isReadOnly());
    EXPECT_TRUE(field(*d, "Superficie")->isReadOnly());
    click(*d, "memberAccept");
    ASSERT_TRUE(d->saved()) << port.dump();
    auto r = reader("SOCIOS");
    r.area->DBGOTO(recno);
    // Saving writes the computed values, with the votes right-aligned as the dialog showed them.
    EXPECT_EQ(r.area->getText("Votos"), c.votos);
    EXPECT_DOUBLE_EQ(r.area->getNumber("Superficie"), c.m2);
  }
}

TEST_F(MemberDialogTest, WithoutAutoVotoOrParcelsTheStoredVotesStay) {
  storedMember();
  auto d = open(false);
  EXPECT_EQ(field(*d, "Votos")->textValue(), "  4");
  // Without AutoVoto the votes can be typed; the stored "  4" is shown as it is.
  EXPECT_FALSE(field(*d, "Votos")->isReadOnly()) << "typed by hand without AutoVoto";
  typeInto(*d, "Votos", "12");
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   3"));
  EXPECT_EQ(r.area->getText("Votos"), " 12") << "right-aligned as stored";

  // With AutoVoto on but no parcels, the votes and surface already stored are shown as they are;
  // they are not cut to zero.
  setVoteBands();  // AutoVoto on, and still no parcels
  // The dialog edits the member SOCIOS stands on, so the area is put back on member 3.
  ws->area("SOCIOS").DBGOTOP();
  auto again = open(false);
  EXPECT_EQ(field(*again, "Votos")->textValue(), " 12");
  EXPECT_DOUBLE_EQ(field(*again, "Superficie")->numberValue().value, 12.5);
  click(*again, "memberCancel");
}

TEST_F(MemberDialogTest, AComputedSurfaceThatDoesNotFitRefusesTheSaveNamingTheField) {
  setVoteBands();
  storedMember();
  // Two parcels of 6000 m2 each give 12000 m2, more than the Superficie field can hold.
  addParcel("00001", "   3", 6000);
  addParcel("00002", "   3", 6000);
  const std::string before = tableBytes();
  auto d = open(false);
  click(*d, "memberAccept");
  // The save is refused: the dialog stays open and one alert names Superficie, so the user knows
  // which value overflowed.
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->saved());
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u) << port.dump();
  EXPECT_NE(port.callsOf(ui::CallKind::kAlert)[0].text.find("Superficie"), std::string::npos);
  EXPECT_EQ(tableBytes(), before);
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, ARefusedValueKeepsTheFocusWithItsMessageAndNothingIsWritten) {
  addMember("   9", "LOPEZ ANA", false, [](store::WorkArea& s) { s.put("Nif", std::string("012345678Z")); });
  struct Case {
    std::vector<const char*> clicks;
    const char* field;
    const char* typed;  // null: nothing typed, Aceptar pressed
    const char* message;
  };
  // Each case is a refused value with its exact message. A null `typed` means the field was left
  // empty and Aceptar was pressed. The duplicate NIF belongs to member 9, added above. IS3 selects
  // the foreigner's card, so the NIF must start with X, Y or Z. Pago2 makes the account editable.
  // The first account differs from kAccount in one digit, so it fails its check.
  const std::vector<Case> cases = {
      {{}, "Sexo", "x", "Indique el sexo: H (hombre), M (mujer) o E (empresa)."},
      {{}, "Sexo", nullptr, "Indique el sexo: H (hombre), M (mujer) o E (empresa)."},
      {{},
       "Nif",
       "12345678Z",
       "El Número de Documento Identificativo debe tener 10 dígitos en el caso del NIF, NIE y Pasaporte.\r\n"
       "Si se trata del NIF o Pasaporte añada tantos ceros a la izquierda como sea necesario.\r\n"
       "Si se trata del NIE (Tarjeta de extranjero) añada un cero a la derecha de la  X  si fuera "
       "necesario."},
      {{}, "Nif", "012345678A", "El número y/o letra del documento son incorrectos"},
      {{}, "Nif", "012345678Z", "Ese Número de Documento ya existe. Pertenece al socio:\r\n9 - LOPEZ ANA"},
      {{"IS3"},
       "Nif",
       "A01234567L",
       "El Número de Tarjeta de Extranjero debe comenzar por la letra `X`, `Y` o `Z`"},
      {{"Pago2"}, "Cuenta", "21000418460200051332", "El número de cuenta bancaria es incorrecto"},
      {{"Pago2"}, "Cuenta", "2100", "El número de cuenta bancaria debe tener 20 dígitos"},
      {{"Pago2"}, "Cuenta", nullptr, "El número de cuenta bancaria debe tener 20 dígitos"},
  };
  const std::string before = tableBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + (c.typed ? c.typed : "(nothing)"));
    port.clear();
    // A new dialog for each case, so no refusal carries into the next case.
    auto d = open(true);
    // A valid sex is typed first, so the check on the field under test is reached, except when the
    // sex itself is under test.
    if (std::string(c.field) != "Sexo") typeInto(*d, "Sexo", "h");
    for (const char* name : c.clicks) click(*d, name);
    if (c.typed) {
      typeInto(*d, c.field, c.typed);
    } else {
      click(*d, "memberAccept");
    }
    // The refused field keeps the focus, so the user corrects it in place.
    EXPECT_TRUE(field(*d, c.field)->hasFocus());
    ASSERT_EQ(port.calls().size(), 1u) << port.dump();
    EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
    EXPECT_EQ(port.calls()[0].text, c.message);
    // Pressing Aceptar checks the field again: the same refusal follows, and the table bytes stay
    // as they were.
    click(*d, "memberAccept");  // checked again: refused again, nothing written
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(field(*d, c.field)->hasFocus());
    EXPECT_FALSE(d->saved());
    EXPECT_EQ(tableBytes(), before);
    click(*d, "memberCancel");
  }
}

TEST_F(MemberDialogTest, TheAccountAndTheSepaButtonFollowThePaymentMethod) {
  storedMember();  // direct debit with a valid account
  auto d = open(false);
  auto* sepa = control<QPushButton>(*d, "memberSepa");
  EXPECT_EQ(sepa->toolTip(), " Datos adicionales cuenta bancaria ");
  struct Case {
    const char* method;
    bool accountEditable, sepaShown, sepaEnabled;
  };
  // Cash and the third method make the account read-only and hide the SEPA button. Only direct
  // debit (Pago2) opens both.
  const std::vector<Case> cases = {
      {"Pago1", false, false, false},
      {"Pago3", false, false, false},
      {"Pago2", true, true, true},
  };
  for (const Case& c : cases) {
    click(*d, c.method);
    EXPECT_EQ(!field(*d, "Cuenta")->isReadOnly(), c.accountEditable) << c.method;
    EXPECT_EQ(sepa->isVisible(), c.sepaShown) << c.method;
    EXPECT_EQ(sepa->isEnabled(), c.sepaEnabled) << c.method;
  }
  // An account not yet complete leaves the button disabled.
  ui::EditField* cuenta = field(*d, "Cuenta");
  cuenta->setFocus(Qt::TabFocusReason);
  // Four digits are not a complete account, so the button stays disabled until all 20 digits are
  // typed.
  typeKeys(cuenta, "2100");
  EXPECT_FALSE(sepa->isEnabled());
  typeKeys(cuenta, "0418450200051332");
  EXPECT_TRUE(sepa->isEnabled());

  // It opens the SEPA data of this member, with the account on screen.
  QString iban;
  // Clicking the button runs the SEPA dialog modally and does not return until it closes. This
  // timer fires inside that dialog's event loop to inspect it and cancel it.
  QTimer::singleShot(0, [&] {
    auto* sepaDialog = qobject_cast<AccountSepaDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(sepaDialog, nullptr);
    iban = control<QLineEdit>(*sepaDialog, "IBAN")->text();
    // The mandate reference is built from the member number and the NIF, as the expected value
    // shows.
    EXPECT_EQ(ALLTRIM(control<ui::EditField>(*sepaDialog, "RMandato")->textValue()), "3ADSEPA012345678Z");
    click(*sepaDialog, "sepaCancel");
  });
  click(*d, "memberSepa");
  // The IBAN comes from the account on screen, and the check happens after the modal dialog has
  // closed.
  EXPECT_EQ(iban, QString::fromStdString("ES91" + kAccount));
  click(*d, "memberCancel");
}

// A member being created has no record yet: the SEPA data and the notes of
// another member (the one the list stands on) must not be opened for it.
TEST_F(MemberDialogTest, ANewMemberHasNoSepaDataOrNotesToOpenYet) {
  storedMember();
  auto d = open(true);
  typeInto(*d, "Sexo", "h");
  click(*d, "Pago2");
  typeInto(*d, "Cuenta", kAccount.c_str());
  EXPECT_TRUE(control<QPushButton>(*d, "memberSepa")->isVisible());
  EXPECT_FALSE(control<QPushButton>(*d, "memberSepa")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(*d, "memberNotes")->isEnabled());
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, TheNotesButtonOpensTheMembersNotes) {
  storedMember();
  auto d = open(false);
  EXPECT_EQ(d->windowTitle(), "Ver/Modificar datos del socio PEREZ GARCIA JUAN");
  QString title;
  // Runs inside the notes dialog's modal loop. It types a note and accepts it, and rejects the
  // dialog if it is still open so the click on memberNotes can return.
  QTimer::singleShot(0, [&] {
    auto* notes = qobject_cast<NotesDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(notes, nullptr);
    title = notes->windowTitle();
    auto* text = control<QPlainTextEdit>(*notes, "notas");
    QTest::keyClicks(text, "Paga en mano");
    QTest::mouseClick(control<QPushButton>(*notes, "notasAccept"), Qt::LeftButton);
    if (notes->isVisible()) notes->reject();
  });
  click(*d, "memberNotes");
  EXPECT_EQ(title, "Notas de  3 - PEREZ GARCIA JUAN");
  std::ifstream in(dir / "3.DBI", std::ios::binary);
  // The note is written to a file named after the member's number in the data directory.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Paga en mano");
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   3"));
  // Anotacion is set to "S" in SOCIOS when the note is saved, although the member dialog is later
  // cancelled.
  EXPECT_EQ(r.area->getText("Anotacion"), "S");
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, ThePhotographIsChosenShownOrRefused) {
  QImage picture(40, 50, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString((dir / "socio3.png").string())));
  const std::string longName(70, 'a');
  struct Case {
    const char* why;
    std::optional<std::filesystem::path> chosen;
    const char* stored;        // Foto afterwards
    const char* messageStart;  // empty: no message
  };
  // The cases run in order over one dialog, so each starts from what the previous one left. A
  // cancelled choice keeps the photograph chosen first. A path too long for Foto, or one with
  // characters the table's code page cannot hold, is refused and leaves it too.
  const std::vector<Case> cases = {
      {"in the data directory: stored relative", dir / "socio3.png", "socio3.png", ""},
      {"cancelled: the photograph stays", std::nullopt, "socio3.png", ""},
      {"longer than the field", std::filesystem::path("/tmp") / (longName + ".jpg"), "socio3.png",
       "La ruta de la fotografía no cabe en el campo Foto"},
      {"not writable in the table's code page", dir / "фото.jpg", "socio3.png",
       "La ruta de la fotografía tiene caracteres que no pueden guardarse"},
  };
  storedMember();
  auto d = open(false);
  auto* photo = control<QToolButton>(*d, "Foto");
  EXPECT_EQ(photo->toolTip(), "Elegir fotografía (archivo de imagen)");
  EXPECT_EQ(photo->text(), "Sin fotografía");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    port.clear();
    // The port's file chooser will return this path, or nothing to act as a cancel.
    port.answerFile(c.chosen);
    click(*d, "Foto");
    ASSERT_EQ(port.callsOf(ui::CallKind::kOpenFile).size(), 1u);
    EXPECT_EQ(port.callsOf(ui::CallKind::kOpenFile)[0].title, "Seleccione un archivo de imagen");
    // The chooser opens on the JPEG filter, as the expected type shows.
    EXPECT_EQ(port.callsOf(ui::CallKind::kOpenFile)[0].text, "*.jpg") << "opens on the fourth type, JPEG";
    EXPECT_EQ(ALLTRIM(d->form().foto), c.stored);
    const auto alerts = port.callsOf(ui::CallKind::kAlert);
    if (*c.messageStart) {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].text.rfind(c.messageStart, 0), 0u) << alerts[0].text;
    } else {
      EXPECT_TRUE(alerts.empty()) << port.dump();
    }
    // The photograph stays shown after a cancel or a refusal, because the earlier choice is kept.
    EXPECT_FALSE(photo->icon().isNull()) << "the chosen picture is shown";
  }
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   3"));
  // A photograph inside the data directory is stored relative to it, as a bare file name.
  EXPECT_EQ(text(r, "Foto"), "socio3.png");
}

TEST_F(MemberDialogTest, AceptarWritesTheChangesAndCancelarNothing) {
  const uint32_t recno = storedMember();
  const std::string before = tableBytes();
  {
    auto d = open(false);
    typeInto(*d, "Domicilio", "CALLE NUEVA 2");
    click(*d, "Inactivo");
    // Edits and a ticked Inactivo are all dropped by Cancelar, and the table bytes stay as they
    // were.
    click(*d, "memberCancel");
    EXPECT_FALSE(d->saved());
    EXPECT_EQ(tableBytes(), before);
  }
  auto d = open(false);
  // inactiveLight's "lit" property follows the Inactivo box at once, before anything is saved.
  EXPECT_FALSE(control<QLabel>(*d, "inactiveLight")->property("lit").toBool());
  typeInto(*d, "Domicilio", "CALLE NUEVA 2");
  typeInto(*d, "Observa2", "paga tarde");
  click(*d, "Inactivo");
  EXPECT_TRUE(control<QLabel>(*d, "inactiveLight")->property("lit").toBool());
  click(*d, "Pago3");
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  auto r = reader("SOCIOS");
  r.area->DBGOTO(recno);
  EXPECT_EQ(text(r, "NumSocio"), "3");
  EXPECT_EQ(text(r, "Domicilio"), "CALLE NUEVA 2");
  EXPECT_EQ(text(r, "Observa2"), "paga tarde");
  EXPECT_TRUE(r.area->getLogical("Inactivo"));
  EXPECT_EQ(r.area->getNumber("Pago"), 3);
  EXPECT_EQ(text(r, "Nombre"), "PEREZ GARCIA JUAN");
  // Editing rewrites the record in place; no record is added.
  EXPECT_EQ(reader("SOCIOS").column("NumSocio").size(), 1u) << "no record added";
}

// Clicked with the mouse as a new user does, at the blank end of a field or
// after its text: the record keeps exactly what was typed.
TEST_F(MemberDialogTest, ClickedFieldsStoreExactlyWhatWasTyped) {
  const uint32_t recno = storedMember();
  auto d = open(false);
  // Telefono1 is clicked in the middle of its blank field, the others at their right end. In every
  // case the text must start at the field's first character.
  const struct {
    const char* name;
    bool atTheEnd;  // else in the middle of the blank field
    const char* typed;
  } typing[] = {{"Telefono1", false, "600123456"}, {"Email", true, "juan@example.com"},
                {"Domicilio", true, "C/ Mayor, 1"}};
  for (const auto& t : typing) {
    ui::EditField* f = field(*d, t.name);
    if (t.atTheEnd) {
      canalix::testing::clickRightEnd(f);
    } else {
      QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->rect().center());
    }
    typeKeys(f, t.typed);
  }
  // Clicked after text already typed, the new key is added at the end of it: "C/ Mayor, 1" becomes
  // "C/ Mayor, 10".
  canalix::testing::clickRightEnd(field(*d, "Domicilio"));  // after the text: it goes on
  typeKeys(field(*d, "Domicilio"), "0");
  click(*d, "memberAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  auto r = reader("SOCIOS");
  r.area->DBGOTO(recno);
  // Each value is followed by a blank, which shows that no stray characters were stored before or
  // after it.
  EXPECT_EQ(r.area->getText("Telefono1").substr(0, 10), "600123456 ");
  EXPECT_EQ(r.area->getText("Email").substr(0, 17), "juan@example.com ");
  EXPECT_EQ(r.area->getText("Domicilio").substr(0, 13), "C/ Mayor, 10 ");
}

// Choosing "Domiciliación" shows the SEPA button in room kept for it: the
// dialog keeps its width.
TEST_F(MemberDialogTest, TheDialogKeepsItsWidthWhenThePaymentMethodChanges) {
  storedMember();
  auto d = open(false);
  click(*d, "Pago1");
  // The size is recomputed after each method is chosen. Equal widths show that the SEPA button
  // fits in room already kept for it.
  d->adjustSize();
  const int width = d->width();
  click(*d, "Pago2");
  d->adjustSize();
  EXPECT_EQ(d->width(), width);
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, AMemberHeldByAnotherCopyGivesTheTonesAndWritesNothing) {
  const uint32_t recno = storedMember();
  const std::string before = tableBytes();
  // Another process holds the lock on this member's record until it is signalled.
  auto holder = recordHolder("SOCIOS", recno);
  auto d = open(false);
  typeInto(*d, "Domicilio", "CALLE NUEVA 2");
  // The save keeps trying the lock, with the no-op sleeper set in open, then gives up while the
  // record is still held.
  click(*d, "memberAccept");
  // Only after the attempt is the holder told to let go. Its exit code 0 shows it held the lock
  // the whole time.
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  ASSERT_NO_FATAL_FAILURE(canalix::testing::expectToldRecordHeld(port));
  EXPECT_FALSE(d->saved());
  // The refusal leaves the dialog open with the typed address, and the table is untouched.
  EXPECT_TRUE(d->isVisible()) << "what was typed is not lost";
  EXPECT_EQ(tableBytes(), before);
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, AltasocioOpensOverItsWindowAndSaysWhetherItSaved) {
  QWidget window;
  window.show();
  struct Case {
    bool isNew;
    bool accept;
    const char* title;
    bool saved;
  };
  storedMember();
  // The cases run in order: member 3 edited and saved, a new member cancelled, then a new member
  // saved, which becomes number 4.
  const std::vector<Case> cases = {
      {false, true, "Ver/Modificar datos del socio PEREZ GARCIA JUAN", true},
      {true, false, "Alta de nuevo Socio", false},
      {true, true, "Alta de nuevo Socio", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    QString title;
    // Runs inside ALTASOCIO's modal dialog. It checks that the dialog's parent is the window
    // passed in, types a valid sex for new members, and presses a button. If the dialog is still
    // open it is rejected, so ALTASOCIO returns.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<MemberDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      title = d->windowTitle();
      EXPECT_EQ(d->parentWidget(), &window);
      if (c.isNew) typeInto(*d, "Sexo", "h");
      click(*d, c.accept ? "memberAccept" : "memberCancel");
      if (d->isVisible()) d->reject();
    });
    EXPECT_EQ(ALTASOCIO(&window, port, *ws, c.isNew), c.saved) << port.dump();
    EXPECT_EQ(title, c.title);
  }
  // Only the saved new member was added; the cancelled one took no record and no number.
  EXPECT_EQ(reader("SOCIOS").column("NumSocio"), (std::vector<std::string>{"   3", "   4"}));
  // Skipping past the last record leaves SOCIOS at end of file, where edit mode has no member and
  // ALTASOCIO returns false without a dialog.
  ws->area("SOCIOS").DBGOBOTTOM();
  ws->area("SOCIOS").DBSKIP();
  EXPECT_FALSE(ALTASOCIO(&window, port, *ws, false)) << "past the last member there is nothing to edit";
}

// Tab follows the template: the names right after the sex, the inactive box
// only after the payment method.
TEST_F(MemberDialogTest, TabGoesThroughTheFieldsInTheOrderOfTheTemplate) {
  storedMember();  // direct debit: the account takes the focus too
  auto d = open(false);
  field(*d, "Sexo")->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order;  // edit fields
  std::vector<std::string> all;    // every control the focus meets
  // At most 60 Tab presses. The loop stops when the focus comes back to the first control, so
  // `all` holds one full round.
  for (int i = 0; i < 60; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    const std::string name = f->objectName().toStdString();
    if (!all.empty() && all.front() == name) break;
    all.push_back(name);
    // Only edit fields go into `order`, so buttons and radio buttons do not disturb the template
    // order checked below.
    if (qobject_cast<ui::EditField*>(f)) order.push_back(name);
    QTest::keyClick(f, Qt::Key_Tab);
    QApplication::processEvents();
  }
  const std::vector<std::string> expected = {"Sexo",      "Ape1",      "Ape2",      "Nomb",     "Nif",
                                             "Telefono1", "Telefono2", "Fax",       "Email",    "Domicilio",
                                             "Cpostal",   "Localidad", "Provincia", "Observa1", "Observa2",
                                             "Observa3",  "Observa4",  "Cuenta",    "Votos",    "Superficie"};
  EXPECT_EQ(order, expected);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[1], "Ape1") << "the names come right after the sex";
  const auto at = [&](const std::string& name) { return std::find(all.begin(), all.end(), name) - all.begin(); };
  // The Inactivo box is reached after Superficie but is still met within the round.
  EXPECT_GT(at("Inactivo"), at("Superficie"));
  EXPECT_LT(at("Inactivo"), static_cast<long>(all.size()));
  click(*d, "memberCancel");
}

TEST_F(MemberDialogTest, Screenshots) {
  storedMember();
  {
    auto d = open(false);
    // One screenshot of a person stored with direct debit, and one below of a new company with its
    // name typed and IS4 chosen.
    canalix::testing::saveScreenshot(*d, "member_person");
    click(*d, "memberCancel");
  }
  auto d = open(true);
  typeInto(*d, "Sexo", "e");
  typeInto(*d, "Razon", "riegos del sur sl");
  click(*d, "IS4");
  canalix::testing::saveScreenshot(*d, "member_company");
  click(*d, "memberCancel");
}

}  // namespace
}  // namespace canalix::members
