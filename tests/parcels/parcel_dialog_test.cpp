// The parcel dialog and the bulk reading dialog used as a user would: the
// real dialogs, values typed into their fields, buttons pressed, the tables
// read back afterwards through another workspace.
#include "members/parcel_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/child_process.h"
#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "members/demo_community.h"
#include "members/parcels_bulk_dialog.h"
#include "output/text_format.h"
#include "parcels_fixture.h"
#include "ui/qt/edit_field.h"

namespace canalix::members {
namespace {

using canalix::testing::showActive;

using ui::CallKind;
using ui::EditField;

// Looks a child up by its object name, as an EditField unless another type is given. A missing
// widget is recorded as a non-fatal failure naming it, and the null pointer is still returned to
// the caller.
template <typename T = EditField>
T* find(QWidget& dialog, const char* name) {
  T* w = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Enters the field as Tab would, types `text` over its value and leaves it
// with Tab; the field's check runs once the focus has settled.
void typeInto(EditField* field, const QString& text) {
  // The UTF-8 bytes are a temporary that lives until the end of this statement, so they only need
  // to last for the call.
  canalix::testing::typeIntoField(field, text.toUtf8().constData());
}

// Processing events after the click lets the work the click set off run before the caller checks
// saved(), visibility or the port's calls. That work includes alerts, questions and closing the
// dialog.
void click(QWidget& dialog, const char* button) {
  QTest::mouseClick(find<QPushButton>(dialog, button), Qt::LeftButton);
  QApplication::processEvents();
}

// Reads the whole file in binary, so before-and-after comparisons are byte-exact. A file that
// cannot be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Three members, the third inactive, and one parcel of member 1 that already has readings. The
// configuration record has both warnings switched on and has reading dates. SOCIOS and PARCELAS
// are left on member 1 and that parcel, which is where each dialog opens.
class ParcelDialogTest : public testing::ParcelsDir {
 protected:
  void SetUp() override {
    ParcelsDir::SetUp();
    // Member 2 gets 2 as its third argument. A later test moves to that member as the one paying
    // by direct debit.
    addMember("   1", "RUIZ PEREZ ANA", 1);
    addMember("   2", "GARCIA LOPEZ JUAN", 2);
    addMember("   3", "SAT LA VEGA", 2, /*inactivo=*/true);
    // The two numbers are the current and previous readings. The reading test's 1500 - 1000 = 500
    // uses the 1000, and the bulk test checks that the 1200 stays when the parcel is not selected.
    parcel1 = addParcel("10001", "   1", 1200, 1000);
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBGOTO(parcel1);
    // The fields are written under a record lock. The lock is then dropped and the area committed,
    // so that later dialogs and read() see these values.
    ASSERT_TRUE(p.RLOCK());
    p.put("Nombre", std::string("RUIZ PEREZ ANA"));
    p.put("Parcela", std::string("HAZA DEL RIO"));
    p.put("Superficie", 2.0);
    p.DBRUNLOCK();
    p.DBCOMMIT();
    // The thresholds are taken per unit of the parcel's Superficie, which is set to 2.0 above: 100
    // x 2.00 = 200 is the bound the reading test's 500 goes over. The dates fill empty reading
    // dates in mode 2, and the two codes are copied into new parcels.
    setConfig([](store::WorkArea& f) {
      f.put("Aviso1", true);
      f.put("ConAviso1", 100.0);
      f.put("Aviso2", true);
      f.put("ConAviso2", 10.0);
      f.put("FechaLec1", store::makeDate(2014, 6, 30));
      f.put("FechaLec2", store::makeDate(2014, 3, 31));
      f.put("ProvinciaC", std::string("18"));
      f.put("LocalidadC", std::string("140"));
    });
    // The dialog opens on the current record of each area, so both areas are put back where the
    // tests expect them.
    ws->area("SOCIOS").DBGOTO(1);
    ws->area("PARCELAS").DBGOTO(parcel1);
  }

  // Mode '1' is the data dialog and '2' the meter reading one. The lock wait does nothing, so a
  // refused lock costs no time. showActive makes the dialog the active window, which the focus
  // checks need.
  std::unique_ptr<ParcelDialog> open(char mode, bool isNew) {
    auto d = std::make_unique<ParcelDialog>(port, *ws, mode, isNew);
    d->setLockWait([](auto) {});
    showActive(*d);
    return d;
  }

  // Record number of the fixture's parcel, set in SetUp.
  uint32_t parcel1 = 0;
};

// Each case opens a fresh dialog with a cleared port. The number is checked once when the field is
// left, and again on Aceptar.
TEST_F(ParcelDialogTest, ParcelNumberIsCheckedWhenLeftAndOnAceptar) {
  struct Case {
    const char* typed;
    std::vector<std::string> refusals;
  };
  // 10001 is the fixture's own parcel. 1234 has four digits against the five of the others. 20001
  // is free.
  const std::vector<Case> cases = {
      {"10001", {std::string(kParcelNumberTaken)}},
      {"1234", {std::string(kParcelNumberShort)}},
      {"20001", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    port.clear();
    auto d = open('1', true);
    EditField* number = find(*d, "Numparcela");
    typeInto(number, c.typed);
    // The refusal is an alert raised when the field is left. An accepted number raises none, so
    // the count matches the list.
    ASSERT_EQ(port.calls().size(), c.refusals.size()) << port.dump();
    for (size_t i = 0; i < c.refusals.size(); ++i) {
      EXPECT_EQ(port.calls()[i].kind, CallKind::kAlert);
      EXPECT_EQ(port.calls()[i].title, " ¡¡¡ Atención !!!");
      EXPECT_EQ(port.calls()[i].text, c.refusals[i]);
    }
    // A refused number keeps the focus; an accepted one lets it go on.
    EXPECT_EQ(QApplication::focusWidget() == number, !c.refusals.empty());
    // Aceptar refuses the same numbers again and writes nothing.
    port.clear();
    click(*d, "parcelAccept");
    // A refused number leaves saved() false and the dialog open. An accepted one saves and closes
    // it.
    EXPECT_EQ(d->saved(), c.refusals.empty());
    EXPECT_EQ(d->isVisible(), !c.refusals.empty());
    EXPECT_EQ(port.calls().size(), c.refusals.size()) << port.dump();
  }
  // Only the accepted number made a parcel.
  EXPECT_EQ(ws->area("PARCELAS").LASTREC(), 2u);
}

// Opened as new (mode '1', isNew true) on member 1.
TEST_F(ParcelDialogTest, NewParcelIsAppendedForTheMemberWithTheConfigurationsCadastralCodes) {
  auto d = open('1', true);
  // The header shows the holder's name, taken from the current SOCIOS record.
  EXPECT_EQ(d->windowTitle(), "Alta de nueva parcela");
  EXPECT_EQ(find<QLabel>(*d, "parcelHeader")->text(), "RUIZ PEREZ ANA");
  // A new parcel cannot change holder, and its readings belong to mode 2.
  EXPECT_FALSE(find<QPushButton>(*d, "parcelAssign")->isEnabled());
  EXPECT_FALSE(find<QPushButton>(*d, "parcelPrevious")->isEnabled());
  EXPECT_TRUE(find(*d, "ActMetros")->isReadOnly());
  EXPECT_TRUE(find(*d, "Cuenta")->isReadOnly());  // the member pays into the community's account
  typeInto(find(*d, "Numparcela"), "20001");
  typeInto(find(*d, "Parcela"), "Cortijo Alto");
  typeInto(find(*d, "Superficie"), "3.5");
  canalix::testing::saveScreenshot(*d, "parcel_dialog_mode1");
  click(*d, "parcelAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  EXPECT_TRUE(port.calls().empty()) << port.dump();

  // Record 2 is the one appended; record 1 is the fixture's parcel.
  auto r = read("PARCELAS", 2);
  EXPECT_EQ(r->getText("Numparcela"), "20001");
  EXPECT_EQ(r->getText("NumSocio"), "   1");
  EXPECT_EQ(output::ALLTRIM(r->getText("Nombre")), "RUIZ PEREZ ANA");
  EXPECT_EQ(output::ALLTRIM(r->getText("Parcela")), "Cortijo Alto");
  EXPECT_EQ(r->getNumber("Superficie"), 3.5);
  // The cadastral codes come from the configuration, not from anything typed.
  EXPECT_EQ(r->getText("ProvinciaC"), "18");
  EXPECT_EQ(r->getText("LocalidadC"), "140");
  EXPECT_FALSE(r->getLogical("NoRecibo"));
  // Mode 1 leaves the reading dates of the configuration alone.
  EXPECT_EQ(read("FRECU2", 1)->getDate("FechaLec1"), store::makeDate(2014, 6, 30));
}

// Mode '2' on the fixture's existing parcel, with current reading 1200 and previous 1000.
TEST_F(ParcelDialogTest, ReadingWarnsInTwoTonesKeepsTheEntryAndCarriesTheDatesIntoTheConfiguration) {
  auto d = open('2', false);
  EXPECT_EQ(d->windowTitle(), "Ver/Modificar datos de parcela ( Lectura contador )");
  EXPECT_TRUE(find(*d, "Numparcela")->isReadOnly());
  EXPECT_TRUE(find(*d, "AntMetros")->isReadOnly());
  EXPECT_FALSE(find<QLabel>(*d, "parcelNotActive")->isVisible());
  // Empty reading dates take the configuration's.
  EXPECT_EQ(d->parcel().actFecha, store::makeDate(2014, 6, 30));
  EXPECT_EQ(d->parcel().antFecha, store::makeDate(2014, 3, 31));

  // The date is typed as eight digits, day, month, year. Aceptar later stores it as 30 September
  // 2014.
  typeInto(find(*d, "ActFecha"), "30092014");
  // 1500 - 1000 = 500 above 100 x 2.00.
  typeInto(find(*d, "ActMetros"), "1500");
  // The warning comes with two tones, 400 then 200.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  const auto alerts = port.callsOf(CallKind::kAlert);
  ASSERT_EQ(alerts.size(), 1u) << port.dump();
  EXPECT_EQ(alerts[0].title, "Aviso");
  EXPECT_EQ(alerts[0].text, "Por favor repase lecturas, el consumo ha sido de 500 m3");
  EXPECT_EQ(QApplication::focusWidget(), find(*d, "ActObserva"));  // a warning, not a refusal
  // The consumption is recomputed on leaving the field: 1500 - 1000 = 500.
  EXPECT_EQ(find(*d, "Consumo")->text().trimmed(), "500");

  // The previous reading opens only on its button; a lower bound now warns.
  click(*d, "parcelPrevious");
  EXPECT_FALSE(find(*d, "AntMetros")->isReadOnly());
  port.clear();
  // 1500 - 1490 = 10 m3, which is what the warning reports.
  typeInto(find(*d, "AntMetros"), "1490");
  ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, "Por favor repase lecturas, el consumo ha sido de 10 m3");
  canalix::testing::saveScreenshot(*d, "parcel_dialog_mode2");

  port.clear();
  click(*d, "parcelAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  auto r = read("PARCELAS", parcel1);
  // After Aceptar the stored consumption is the last one computed, 10.
  EXPECT_EQ(r->getNumber("ActMetros"), 1500);
  EXPECT_EQ(r->getNumber("AntMetros"), 1490);
  EXPECT_EQ(r->getNumber("Consumo"), 10);
  EXPECT_EQ(r->getDate("ActFecha"), store::makeDate(2014, 9, 30));
  EXPECT_EQ(r->getDate("AntFecha"), store::makeDate(2014, 3, 31));
  // Only the current reading date was typed. It reaches FechaLec1, while FechaLec2 keeps the date
  // it held.
  auto f = read("FRECU2", 1);
  EXPECT_EQ(f->getDate("FechaLec1"), store::makeDate(2014, 9, 30));
  EXPECT_EQ(f->getDate("FechaLec2"), store::makeDate(2014, 3, 31));
}

// NoRecibo set on the parcel marks it as inactive.
TEST_F(ParcelDialogTest, InactiveParcelShowsItsCaptionAndTakesNoReading) {
  store::WorkArea& p = ws->area("PARCELAS");
  ASSERT_TRUE(p.RLOCK());
  p.put("NoRecibo", true);
  p.DBRUNLOCK();
  p.DBCOMMIT();
  auto d = open('2', false);
  EXPECT_TRUE(find<QLabel>(*d, "parcelNotActive")->isVisible());
  EXPECT_EQ(find<QLabel>(*d, "parcelNotActive")->text(), " PARCELA NO ACTIVA ");
  EXPECT_TRUE(find(*d, "ActMetros")->isReadOnly());
  EXPECT_TRUE(find(*d, "ActFecha")->isReadOnly());
  // Its NoRecibo box cannot be changed from this dialog.
  EXPECT_FALSE(find<QCheckBox>(*d, "NoRecibo")->isEnabled());
}

// Each case queues its answers before the dialog opens. At the end, answersLeft() of 0 shows every
// queued answer was used by a question.
TEST_F(ParcelDialogTest, ChangeOfHolder) {
  struct Case {
    const char* name;
    const char* typed;
    std::vector<bool> answers;
    bool focusKept;
    const char* holderAfter;  // NumSocio stored after Aceptar; empty: Aceptar refused
    const char* nameAfter;
  };
  // "99" matches no member. "3" exists but the filter set below hides it, so it reads as not
  // found. "2" is asked about and declined or confirmed.
  const std::vector<Case> cases = {
      {"not found", "99", {}, true, "", ""},
      {"inactive and hidden", "3", {}, true, "", ""},
      {"declined", "2", {false}, true, "", ""},
      {"confirmed", "2", {true}, false, "   2", "GARCIA LOPEZ JUAN"},
  };
  // The text as the port receives it, with CRLF breaks and the member's number and name.
  const std::string question =
      "Atención:\r\n¿ Seguro que quiere asignar esta parcela al socio \r\n\r\n2 - GARCIA LOPEZ JUAN  ? ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.clear();
    for (bool yes : c.answers) port.answer(yes);
    // The members browser hides inactive members.
    store::WorkArea& socios = ws->area("SOCIOS");
    // The filter is set again on each pass and cleared at its end, so every case starts from the
    // same SOCIOS state.
    socios.DBSETFILTER([](store::WorkArea& a) { return !a.getLogical("Inactivo"); }, "!Inactivo");
    socios.DBGOTO(1);
    auto d = open('1', false);
    EditField* holder = find(*d, "NumSocio");
    EXPECT_TRUE(holder->isReadOnly());
    click(*d, "parcelAssign");
    EXPECT_FALSE(holder->isReadOnly());
    typeInto(holder, c.typed);
    EXPECT_EQ(QApplication::focusWidget() == holder, c.focusKept);
    // Looking up the typed holder leaves SOCIOS on the record it started at.
    EXPECT_EQ(socios.RECNO(), 1u);
    if (c.answers.empty()) {
      ASSERT_EQ(port.calls().size(), 1u) << port.dump();
      EXPECT_EQ(port.calls()[0].text, "Socio no encontrado");
    } else {
      const auto questions = port.callsOf(CallKind::kQuestion);
      ASSERT_EQ(questions.size(), 1u) << port.dump();
      EXPECT_EQ(questions[0].title, "Cambio de titularidad de parcela");
      EXPECT_EQ(questions[0].text, question);
    }
    // An empty holderAfter marks a case where Aceptar is refused.
    if (*c.holderAfter) {
      EXPECT_EQ(find<QLabel>(*d, "parcelHeader")->text(), c.nameAfter);
      EXPECT_EQ(output::ALLTRIM(find(*d, "Nombre")->textValue()), c.nameAfter);
      click(*d, "parcelAccept");
      ASSERT_TRUE(d->saved()) << port.dump();
      auto r = read("PARCELAS", parcel1);
      EXPECT_EQ(r->getText("NumSocio"), c.holderAfter);
      EXPECT_EQ(output::ALLTRIM(r->getText("Nombre")), c.nameAfter);
    } else {
      // Aceptar asks again and, refused, writes nothing; Cancelar closes.
      port.clear();
      // Aceptar asks the question again, so its answers are queued again.
      for (bool yes : c.answers) port.answer(yes);
      click(*d, "parcelAccept");
      EXPECT_FALSE(d->saved());
      EXPECT_TRUE(d->isVisible());
      click(*d, "parcelCancel");
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(read("PARCELAS", parcel1)->getText("NumSocio"), "   1");
    }
    EXPECT_EQ(port.answersLeft(), 0u);
    socios.DBCLEARFILTER();
  }
}

// Enter saves wherever the focus stands, the "Asignar" button included:
// only its own click opens the holder to a change.
TEST_F(ParcelDialogTest, EnterSavesAndAsignarRunsOnlyOnItsClick) {
  // One text field and the Asignar button each take the focus in turn. Both passes open on the
  // same parcel record.
  for (const char* focused : {"Parcela", "parcelAssign"}) {
    SCOPED_TRACE(focused);
    auto d = open('1', false);
    QWidget* w = find<QWidget>(*d, focused);
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The cursor is put at the right end of the field so that " NORTE" is added after the name,
    // not typed over it.
    if (auto* field = qobject_cast<EditField*>(w)) {
      canalix::testing::clickRightEnd(field);
      canalix::testing::typeKeys(field, " NORTE");
    }
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(d->saved()) << port.dump();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(find(*d, "NumSocio")->isReadOnly()) << "the holder was not opened";
  }
  // The first pass stored the name with " NORTE" added. The second pass typed nothing and saved
  // that stored name again.
  EXPECT_EQ(output::ALLTRIM(read("PARCELAS", parcel1)->getText("Parcela")), "HAZA DEL RIO NORTE");
}

// Member 2 is used because only a member paying by direct debit has an account field that can be
// written in.
TEST_F(ParcelDialogTest, AlternativeAccountOnlyForDirectDebitAndCheckedWhenTyped) {
  ws->area("SOCIOS").DBGOTO(2);  // pays by direct debit
  struct Case {
    const char* typed;
    const char* refusal;  // empty when accepted
  };
  // A valid account and the same digits with one changed, which fails the check. The ten-digit one
  // fails on length.
  const std::vector<Case> cases = {
      {"", ""},  // none: the member's own account is charged
      {"21000418450200051332", ""},
      {"21000418460200051332", "El número de cuenta bancaria es incorrecto"},
      {"2100041845", "El número de cuenta bancaria debe tener 20 dígitos"},
  };
  // Each case gets its own parcel number from 30001 up, so the taken-number refusal never fires.
  int next = 30001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    port.clear();
    auto d = open('1', true);
    const std::string number = std::to_string(next++);
    typeInto(find(*d, "Numparcela"), QString::fromStdString(number));
    EditField* account = find(*d, "Cuenta");
    ASSERT_FALSE(account->isReadOnly());
    // An empty case leaves the field untouched instead of typing into it.
    if (*c.typed) typeInto(account, c.typed);
    if (*c.refusal) {
      ASSERT_EQ(port.calls().size(), 1u) << port.dump();
      EXPECT_EQ(port.calls()[0].text, c.refusal);
      EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
      EXPECT_EQ(QApplication::focusWidget(), account);
      port.clear();
      click(*d, "parcelAccept");
      EXPECT_FALSE(d->saved());
      // Aceptar checks the account again and raises the same single alert.
      EXPECT_EQ(port.calls().size(), 1u) << port.dump();
      continue;
    }
    EXPECT_TRUE(port.calls().empty()) << port.dump();
    click(*d, "parcelAccept");
    ASSERT_TRUE(d->saved()) << port.dump();
    // The parcel just appended is the last record.
    auto r = read("PARCELAS", ws->area("PARCELAS").LASTREC());
    EXPECT_EQ(r->getText("Numparcela"), number);
    EXPECT_EQ(r->getText("NumSocio"), "   2");
    EXPECT_EQ(output::ALLTRIM(r->getText("Cuenta")), c.typed);
  }
}

// The two tables are snapshotted byte for byte before either dialog opens.
TEST_F(ParcelDialogTest, CancelarWritesNothing) {
  const std::string parcels = fileBytes(dir / "PARCELAS.DBF");
  const std::string config = fileBytes(dir / "FRECU2.DBF");
  for (char mode : {'1', '2'}) {
    SCOPED_TRACE(mode);
    port.clear();
    auto d = open(mode, false);
    // Mode '1' edits data fields; mode '2' edits a reading.
    if (mode == '1') {
      typeInto(find(*d, "Parcela"), "OTRO NOMBRE");
      typeInto(find(*d, "Superficie"), "9");
    } else {
      typeInto(find(*d, "ActFecha"), "01102014");
      typeInto(find(*d, "ActMetros"), "1300");
    }
    click(*d, "parcelCancel");
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->saved());
  }
  EXPECT_EQ(fileBytes(dir / "PARCELAS.DBF"), parcels);
  EXPECT_EQ(fileBytes(dir / "FRECU2.DBF"), config);
}

// A second process holds the parcel's record lock while this one tries to save.
TEST_F(ParcelDialogTest, RecordHeldByAnotherCopyIsNotWritten) {
  const std::filesystem::path d = dir;
  const uint32_t recno = parcel1;
  // The child gets its own workspace and captures the directory and record number by value. A
  // non-zero exit code marks where it failed: 1 for opening the table, 2 for taking the lock.
  canalix::testing::Child other([d, recno](canalix::testing::Child& self) {
    store::Workspace w(d);
    if (!w.DBUSEAREA(true, "PARCELAS.DBF", "PARCELAS", true)) return 1;
    w.area("PARCELAS").DBGOTO(recno);
    if (!w.area("PARCELAS").RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  // Waits until the child signals that it holds the lock.
  other.waitChild();
  const std::string parcels = fileBytes(dir / "PARCELAS.DBF");
  const std::string config = fileBytes(dir / "FRECU2.DBF");
  auto dialog = open('2', false);
  typeInto(find(*dialog, "ActMetros"), "1250");
  port.clear();
  click(*dialog, "parcelAccept");
  // The child is released only after the first Aceptar, so that click always meets the held lock.
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_FALSE(dialog->saved());
  EXPECT_TRUE(dialog->isVisible());  // what was typed is still there to try again
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  const auto infos = port.callsOf(CallKind::kInfo);
  ASSERT_EQ(infos.size(), 1u) << port.dump();
  EXPECT_EQ(infos[0].text, "No es posible la modificación;inténtelo más tarde, por favor.");
  // Neither table changed, not even the configuration's reading dates.
  EXPECT_EQ(fileBytes(dir / "PARCELAS.DBF"), parcels);
  EXPECT_EQ(fileBytes(dir / "FRECU2.DBF"), config);
  // Once the other copy has let go, Aceptar writes.
  port.clear();
  // The child has exited, so the lock is free and the same dialog saves what was typed.
  click(*dialog, "parcelAccept");
  EXPECT_TRUE(dialog->saved()) << port.dump();
  EXPECT_EQ(read("PARCELAS", parcel1)->getNumber("ActMetros"), 1250);
}

// The configuration record held by another copy: the reading is saved, the
// reading dates of the configuration stay as they were, the user is told.
TEST_F(ParcelDialogTest, ConfigurationHeldByAnotherCopyKeepsItsDatesButTheReadingIsSaved) {
  const std::filesystem::path d = dir;
  // This time the child locks the configuration record, not the parcel.
  canalix::testing::Child other([d](canalix::testing::Child& self) {
    store::Workspace w(d);
    if (!w.DBUSEAREA(true, "FRECU2.DBF", "FRECU2", true)) return 1;
    w.area("FRECU2").DBGOTO(1);
    if (!w.area("FRECU2").RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  other.waitChild();
  const std::string config = fileBytes(dir / "FRECU2.DBF");
  auto dialog = open('2', false);
  typeInto(find(*dialog, "ActFecha"), "30092014");
  typeInto(find(*dialog, "ActMetros"), "1250");
  port.clear();
  click(*dialog, "parcelAccept");
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
  // Unlike a held parcel, a held configuration does not stop the save, and the dialog closes.
  EXPECT_TRUE(dialog->saved());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  const auto infos = port.callsOf(CallKind::kInfo);
  ASSERT_EQ(infos.size(), 1u) << port.dump();
  EXPECT_EQ(infos[0].text, "No es posible la modificación;inténtelo más tarde, por favor.");
  auto r = read("PARCELAS", parcel1);
  EXPECT_EQ(r->getNumber("ActMetros"), 1250);
  EXPECT_EQ(r->getDate("ActFecha"), store::makeDate(2014, 9, 30));
  // The typed date reached the parcel but not FechaLec1.
  EXPECT_EQ(fileBytes(dir / "FRECU2.DBF"), config);
}

// --- PARCELASVARIAS ---------------------------------------------------------

TEST_F(ParcelDialogTest, BulkDialogSetsTheTickedChangesAfterAsking) {
  // One parcel with current reading 0 and previous 845, another with 900 and 700. They are added
  // after the fixture's parcel, which stays current.
  const uint32_t zero = addParcel("10002", "   1", 0, 845);
  const uint32_t read900 = addParcel("10003", "   1", 900, 700);
  store::WorkArea& parcelas = ws->area("PARCELAS");
  parcelas.DBGOTO(parcel1);
  const std::vector<std::string> texts = {"10002  RUIZ PEREZ ANA", "10003  RUIZ PEREZ ANA"};
  // The dialog gets the area, the texts it lists and the record numbers to change, in matching
  // order.
  ParcelsBulkDialog d(port, parcelas, texts, {zero, read900});
  showActive(d);
  EXPECT_EQ(d.windowTitle(), "Modificar lecturas de parcelas seleccionadas");
  EXPECT_EQ(find<QLabel>(d, "bulkCount")->text(), "2 parcelas seleccionadas");
  EXPECT_EQ(find<QLabel>(d, "bulkSameText")->text(), "misma lectura anterior");
  EditField* date = find(d, "ActFecha");
  EXPECT_TRUE(date->isReadOnly());  // until its box is ticked
  // The date field opens for typing only once its box is ticked.
  QTest::mouseClick(find<QCheckBox>(d, "bulkDate"), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(date->isReadOnly());
  typeInto(date, "30092014");
  QTest::mouseClick(find<QCheckBox>(d, "bulkSame"), Qt::LeftButton, {}, QPoint(5, 5));
  canalix::testing::saveScreenshot(d, "parcels_bulk_dialog");

  // "No" writes nothing and leaves the dialog open.
  port.answer(false);
  click(d, "bulkAccept");
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(port.callsOf(CallKind::kQuestion).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kQuestion)[0].title, "Modificar registros seleccionados");
  EXPECT_EQ(port.callsOf(CallKind::kQuestion)[0].defaultAnswer, ui::DefaultAnswer::kNo);
  // After "No", the zero reading is still 0 on disk.
  EXPECT_EQ(read("PARCELAS", zero)->getNumber("ActMetros"), 0);

  port.clear();
  port.answer(true);
  click(d, "bulkAccept");
  EXPECT_FALSE(d.isVisible());
  // written() counts the records changed; both selected parcels were written.
  EXPECT_EQ(d.written(), 2);
  // The area's current record is back where it was before the dialog ran.
  EXPECT_EQ(parcelas.RECNO(), parcel1);
  struct Expect {
    uint32_t recno;
    double act, consumo;
  };
  // A zero index takes the previous one; an index already read stays.
  for (const Expect& e : {Expect{zero, 845, 0}, Expect{read900, 900, 200}}) {
    auto r = read("PARCELAS", e.recno);
    EXPECT_EQ(r->getNumber("ActMetros"), e.act) << e.recno;
    EXPECT_EQ(r->getNumber("Consumo"), e.consumo) << e.recno;
    EXPECT_EQ(r->getDate("ActFecha"), store::makeDate(2014, 9, 30)) << e.recno;
    EXPECT_EQ(r->getText("ActObserva"), std::string(30, ' '));  // its box was not ticked
  }
  EXPECT_EQ(read("PARCELAS", parcel1)->getNumber("ActMetros"), 1200);  // not selected
}

// Cancelar after ticking a box, with no question asked.
TEST_F(ParcelDialogTest, BulkDialogCancelarWritesNothing) {
  const uint32_t zero = addParcel("10002", "   1", 0, 845);
  const std::string parcels = fileBytes(dir / "PARCELAS.DBF");
  ParcelsBulkDialog d(port, ws->area("PARCELAS"), {"a", "b"}, {parcel1, zero});
  showActive(d);
  QTest::mouseClick(find<QCheckBox>(d, "bulkSame"), Qt::LeftButton, {}, QPoint(5, 5));
  click(d, "bulkCancel");
  EXPECT_FALSE(d.isVisible());
  // written() stays empty on Cancelar, as against a count after Aceptar.
  EXPECT_EQ(d.written(), std::nullopt);
  EXPECT_TRUE(port.calls().empty());
  EXPECT_EQ(fileBytes(dir / "PARCELAS.DBF"), parcels);
}

// --- Over the demonstration community ---------------------------------------

class ParcelDialogOverDemoTest : public testing::ParcelsDir {
 protected:
  // The demonstration data is built with 25 members. Any alert while building it fails the setup,
  // and the port is then cleared for the test.
  void SetUp() override {
    ParcelsDir::SetUp();
    DemoOptions options;
    options.members = 25;
    fillDemoCommunity(port, *ws, options);
    ASSERT_TRUE(port.callsOf(CallKind::kAlert).empty()) << port.dump();
    port.clear();
  }
};

// Every field goes through the dialog and back unchanged: accepting a parcel
// as it stands writes the same bytes, in both modes.
TEST_F(ParcelDialogOverDemoTest, AcceptingAnUntouchedParcelWritesItUnchanged) {
  store::WorkArea& parcelas = ws->area("PARCELAS");
  // The first eight parcels, each opened and accepted once in each mode, compared byte for byte
  // with the file just before.
  for (uint32_t recno = 1; recno <= 8; ++recno) {
    for (char mode : {'1', '2'}) {
      SCOPED_TRACE(std::to_string(recno) + mode);
      parcelas.DBGOTO(recno);
      const std::string before = fileBytes(dir / "PARCELAS.DBF");
      // Built directly, without the no-op lock wait that open() sets.
      ParcelDialog d(port, *ws, mode, false);
      showActive(d);
      click(d, "parcelAccept");
      ASSERT_TRUE(d.saved()) << port.dump();
      EXPECT_EQ(fileBytes(dir / "PARCELAS.DBF"), before);
    }
  }
  EXPECT_TRUE(port.calls().empty()) << port.dump();
}

TEST_F(ParcelDialogOverDemoTest, Screenshots) {
  store::WorkArea& parcelas = ws->area("PARCELAS");
  // A parcel of a member paying by direct debit: its account can be typed.
  uint32_t debit = 0;
  // Scans from the top for the first parcel whose holder's payment is 2, the direct debit case,
  // and stops at the first match.
  for (parcelas.DBGOTOP(); !parcelas.Eof() && debit == 0; parcelas.DBSKIP())
    if (holderPayment(*ws, parcelas.getText("NumSocio")) == 2) debit = parcelas.RECNO();
  ASSERT_NE(debit, 0u);
  parcelas.DBGOTO(debit);
  ParcelDialog data(port, *ws, '1', false);
  showActive(data);
  EXPECT_FALSE(find(data, "Cuenta")->isReadOnly());
  canalix::testing::saveScreenshot(data, "parcel_dialog_demo_mode1");
  // reject() closes the dialog without saving, before the reading dialog opens on the same record.
  data.reject();
  ParcelDialog reading(port, *ws, '2', false);
  showActive(reading);
  canalix::testing::saveScreenshot(reading, "parcel_dialog_demo_mode2");
  reading.reject();
}

}  // namespace
}  // namespace canalix::members
