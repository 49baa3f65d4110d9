// The SEPA data dialog as the user meets it over a member's record: what it
// shows, typing and choosing, Aceptar and Cancelar, a BIC that was not found,
// and a record held by another copy of the program.
#include "members/account_sepa_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/lock_refusal.h"
#include "common/screenshot.h"
#include "mandate_form.h"
#include "member_fixture.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/qt/edit_field.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

using canalix::testing::control;

// Its first four digits, 2100, are the bank code that SetUp links to CAIXESBBXXX in the BIC table.
const std::string kAccount = "21000418450200051332";

class AccountSepaDialogTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    // Adds one BIC row, releases its lock and commits it so the dialog's lookup can find it. Then
    // gives the creditor an address and adds member '  12' with a document number and this
    // account, keeping the record number.
    MembersDir::SetUp();
    store::WorkArea& b = ws->area("BIC");
    ASSERT_TRUE(b.DBAPPEND());
    b.put("Codigo", std::string("2100"));
    b.put("Bic", std::string("CAIXESBBXXX"));
    b.DBRUNLOCK();
    b.DBCOMMIT();
    setConfig([](store::WorkArea& f) { f.put("CoDomi", std::string("CALLE REAL 1")); });
    recno = addMember("  12", "PEREZ GARCIA JUAN", false, [](store::WorkArea& s) {
      s.put("Nif", std::string("012345678Z"));
      s.put("Cuenta", kAccount);
      s.put("Pago", 2.0);
    });
  }

  std::unique_ptr<AccountSepaDialog> open(const std::string& account = kAccount) {
    // A no-op lock sleeper lets a held record be retried without real waiting. The dialog is shown
    // and made active so that typing and clicks reach it.
    auto d = std::make_unique<AccountSepaDialog>(port, *ws, ws->area("SOCIOS"), account);
    d->setLockSleeper([](std::chrono::milliseconds) {});
    canalix::testing::showActive(*d);
    return d;
  }
  static void typeInto(QWidget& d, const char* name, const char* text) {
    canalix::testing::typeIntoField(control<ui::EditField>(d, name), text);
  }
  static void press(QWidget& d, const char* name) {
    QTest::mouseClick(control<QPushButton>(d, name), Qt::LeftButton);
  }

  std::string stored(const std::string& field) {
    // A separate reader is placed on the member's record, so this sees what was written to the
    // table, not what the dialog holds in memory.
    auto r = reader("SOCIOS");
    r.area->DBGOTO(recno);
    return r.area->getText(field);
  }

  uint32_t recno = 0;
};

TEST_F(AccountSepaDialogTest, AMemberWithoutSepaDataIsShownTheDefaults) {
  auto d = open();
  EXPECT_EQ(d->windowTitle(), "Datos adicionales de la cuenta bancaria");
  // Expected IBAN: 'ES' and its check digits, followed by the 20-digit account.
  EXPECT_EQ(control<QLineEdit>(*d, "IBAN")->text(), QString::fromStdString("ES91" + kAccount));
  EXPECT_EQ(control<ui::EditField>(*d, "BICBanco")->textValue(), "CAIXESBBXXX");
  // The default mandate reference is the member number, 'ADSEPA' and the document number, padded
  // to 35.
  EXPECT_EQ(control<ui::EditField>(*d, "RMandato")->textValue(), output::PADR("  12ADSEPA012345678Z", 35));
  EXPECT_EQ(control<ui::EditField>(*d, "FMandato")->dateValue(), store::today());
  EXPECT_EQ(control<QComboBox>(*d, "TAdeudo")->currentText(), "RCUR-Adeudo de una serie recurrente");
  EXPECT_EQ(control<QComboBox>(*d, "TAdeudo")->count(), 4);
  EXPECT_EQ(control<QLineEdit>(*d, "CoNombre")->text(), "COMUNIDAD DE REGANTES DE PRUEBA");
  EXPECT_EQ(control<QLineEdit>(*d, "CoDomi")->text(), "CALLE REAL 1");
  EXPECT_EQ(control<QPushButton>(*d, "sepaAccept")->toolTip(), " Grabar los cambios ");
  EXPECT_EQ(control<QPushButton>(*d, "sepaPrint")->toolTip(), " Ver/Imprimir mandato  ");
  canalix::testing::saveScreenshot(*d, "sepa_dialog");
  press(*d, "sepaCancel");
}

TEST_F(AccountSepaDialogTest, AceptarWritesWhatWasTypedAndChosen) {
  auto d = open();
  // Lowercase input is stored in capitals and padded to the field's 11 characters. The date is
  // typed as day, month and year without separators and comes back as 1 February 2024.
  typeInto(*d, "BICBanco", "bschesmm");
  typeInto(*d, "RMandato", "ref-2024/7");
  typeInto(*d, "FMandato", "01022024");
  auto* sequence = control<QComboBox>(*d, "TAdeudo");
  sequence->setFocus(Qt::TabFocusReason);
  QTest::keyClick(sequence, Qt::Key_Down);  // FRST
  press(*d, "sepaAccept");
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(d->saved());
  // No alert was raised along the way.
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(stored("BICBanco"), "BSCHESMM   ");
  EXPECT_EQ(stored("RMandato"), output::PADR("REF-2024/7", 35));
  // Only the four-letter code of the chosen item is stored.
  EXPECT_EQ(stored("TAdeudo"), "FRST");
  auto r = reader("SOCIOS");
  r.area->DBGOTO(recno);
  EXPECT_EQ(r.area->getDate("FMandato"), store::makeDate(2024, 2, 1));
}

TEST_F(AccountSepaDialogTest, ABankNotFoundIsShownSoAndStoredAsBlanks) {
  // Bank code 9999 has no BIC row, so the field shows the not-found text. Aceptar stores blanks in
  // its place, and the untouched sequence stores its default, RCUR.
  auto d = open("99990001500001234567");
  EXPECT_EQ(output::ALLTRIM(control<ui::EditField>(*d, "BICBanco")->textValue()), "No encuentro");
  press(*d, "sepaAccept");
  EXPECT_TRUE(d->saved());
  EXPECT_EQ(stored("BICBanco"), std::string(11, ' '));
  EXPECT_EQ(stored("TAdeudo"), "RCUR");
}

TEST_F(AccountSepaDialogTest, ARefusedBicKeepsTheFocusAndNothingIsWritten) {
  auto d = open();
  // Six characters are refused when the typing ends: one alert is raised and the focus stays in
  // the field. After that, Aceptar neither closes the dialog nor writes anything.
  typeInto(*d, "BICBanco", "caixes");
  EXPECT_TRUE(control<ui::EditField>(*d, "BICBanco")->hasFocus());
  ASSERT_EQ(port.calls().size(), 1u) << port.dump();
  EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
  EXPECT_EQ(port.calls()[0].text, "El código BIC debe tener 8 u 11 caracteres.");
  press(*d, "sepaAccept");
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(stored("BICBanco"), std::string(11, ' '));
  press(*d, "sepaCancel");
}

TEST_F(AccountSepaDialogTest, CancelarWritesNothing) {
  auto d = open();
  typeInto(*d, "BICBanco", "bschesmm");
  press(*d, "sepaCancel");
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->saved());
  EXPECT_EQ(stored("BICBanco"), std::string(11, ' '));
  // A new record's sequence field holds four blanks, so not even the default value was written.
  EXPECT_EQ(stored("TAdeudo"), "    ");
}

TEST_F(AccountSepaDialogTest, ARecordHeldByAnotherCopyGivesTheTonesAndKeepsTheDialog) {
  // Another process holds the member's record before the dialog opens. It is released only after
  // Aceptar has failed, and it must exit with 0.
  auto holder = recordHolder("SOCIOS", recno);
  auto d = open();
  typeInto(*d, "BICBanco", "bschesmm");
  press(*d, "sepaAccept");
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  ASSERT_NO_FATAL_FAILURE(canalix::testing::expectToldRecordHeld(port));
  EXPECT_FALSE(d->saved());
  EXPECT_TRUE(d->isVisible()) << "the user may try again or cancel";
  EXPECT_EQ(stored("BICBanco"), std::string(11, ' '));
  press(*d, "sepaCancel");
}

TEST_F(AccountSepaDialogTest, ThePrintButtonMakesTheMandateFromTheValuesOnScreen) {
  // The blank mandate form is placed in the data folder before the dialog opens.
  writeBytes("SEPA.PDF", testing::mandateForm());
  auto d = open();
  std::filesystem::path shown;
  // The opener is replaced so that it records the path it receives instead of starting a viewer;
  // returning true reports that the opening worked.
  d->setMandateOpener([&shown](const std::filesystem::path& f) {
    shown = f;
    return true;
  });
  typeInto(*d, "RMandato", "MANDATO-ÚNICO & 1");
  press(*d, "sepaPrint");
  ASSERT_FALSE(d->lastMandate().empty()) << port.dump();
  EXPECT_EQ(shown, d->lastMandate()) << "opened in the viewer";
  const auto f = testing::formFields(d->lastMandate());
  EXPECT_EQ(f.at("c1"), "MANDATO-ÚNICO & 1") << "as typed, not as stored";
  EXPECT_EQ(f.at("c9"), "PEREZ GARCIA JUAN");
  // The BIC's first four letters are spread one per form field over c15 to c18.
  EXPECT_EQ(f.at("c15") + f.at("c16") + f.at("c17") + f.at("c18"), "CAIX");
  EXPECT_EQ(stored("RMandato"), std::string(35, ' ')) << "printing writes nothing";
  canalix::testing::saveScreenshot(*d, "DATOSCUENTA");
}

}  // namespace
}  // namespace canalix::members
