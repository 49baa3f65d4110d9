// The parcels and readings browser, the reading import dialogs and the
// generation dialog as a user drives them.
#include "billing/parcels_browser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "billing/generation_dialog.h"
#include "billing/readings_dialog.h"
#include "billing_fixture.h"
#include "common/demo_community.h"
#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::billing::testing {
namespace {

// Adds parcels 00002 to 00006 of member 1, which become records 2 to 6, with AntMetros set to
// 100×i. Even i gets a reading of 40 m³ (for i=4: AntMetros 400, ActMetros 440, Consumo 40); odd i
// has none. 00006 is made inactive.
class ParcelsScreens : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    for (int i = 2; i <= 6; ++i) {
      char number[6];
      // "%05d" pads to five digits; the buffer holds those five plus the terminator.
      std::snprintf(number, sizeof number, "%05d", i);
      const uint32_t r = addParcel(number, "   1", 1.0 + i);
      store::WorkArea& p = ws->area("PARCELAS");
      p.DBGOTO(r);
      ASSERT_TRUE(p.RLOCK());
      p.put("AntMetros", 100.0 * i);
      p.put("ActMetros", i % 2 ? 0.0 : 100.0 * i + 40);
      p.put("Consumo", i % 2 ? 0.0 : 40.0);
      p.put("ActFecha", store::makeDate(2014, 3, 1));
      p.put("NoRecibo", i == 6);
      p.DBRUNLOCK();
      p.DBCOMMIT();
    }
  }
};

// The inactive 00006 is hidden, so 5 rows show and the counter reads 5.
TEST_F(ParcelsScreens, BrowserCountsSelectsAndShowsInactive) {
  ParcelsBrowser browser(port, *ws, 2014, "");
  browser.show();
  QApplication::processEvents();
  EXPECT_EQ(browser.list()->rows(), 5) << "the inactive parcel is hidden";
  EXPECT_EQ(browser.counter()->text().trimmed().toInt(), 5);
  EXPECT_TRUE(browser.information()->text().startsWith(QStringLiteral("00001 - El Pago Alto")))
      << browser.information()->text().toStdString();
  browser.list()->setFocus();
  // Space selects the current row. With a selection, viewing it is enabled, while New and Delete
  // are disabled.
  QTest::keyClick(browser.list(), Qt::Key_Space);
  EXPECT_EQ(browser.selection().size(), 1u);
  EXPECT_TRUE(browser.button(ParcelsBrowser::Button::kViewSelection)->isEnabled());
  EXPECT_FALSE(browser.button(ParcelsBrowser::Button::kNew)->isEnabled());
  EXPECT_FALSE(browser.button(ParcelsBrowser::Button::kDelete)->isEnabled());
  canalix::testing::saveScreenshot(browser, "parcelas");
  // Ticking the inactive box shows all 6 rows and stores NoRecibo in FRECU2.
  QTest::mouseClick(browser.inactiveBox(), Qt::LeftButton, {}, QPoint(6, browser.inactiveBox()->height() / 2));
  EXPECT_EQ(browser.list()->rows(), 6);
  EXPECT_TRUE(read("FRECU2", 1)->getLogical("NoRecibo")) << "the choice is kept";
}

// The search field beside the order tabs: typed in capitals, it moves the
// list to the first parcel whose key in the chosen order begins with the
// text; a text no parcel continues leaves the list where it was; entering
// the field again starts a new search.
TEST_F(ParcelsScreens, SearchFieldFindsByTheChosenOrder) {
  // The names go to records 2 to 6 in turn: 00003 is CAMINO ALTO and 00004 is CAMPILLO. The table
  // holds Windows-1252 text, hence the conversion for the Ñ.
  const char* names[] = {"LA HOYA", "CAMINO ALTO", "CAMPILLO", "LA NORIA", "CAÑADA"};
  store::WorkArea& p = ws->area("PARCELAS");
  for (uint32_t r = 2; r <= 6; ++r) {
    p.DBGOTO(r);
    ASSERT_TRUE(p.RLOCK());
    p.put("Parcela", output::cp1252FromUtf8(names[r - 2]));
    p.DBRUNLOCK();
    p.DBCOMMIT();
  }
  ParcelsBrowser browser(port, *ws, 2014, "");
  canalix::testing::showActive(browser);
  QLineEdit* search = browser.searchField();
  EXPECT_EQ(browser.searchLabel()->text(), "Buscar por Número :");
  QTest::mouseClick(search, Qt::LeftButton, {}, QPoint(search->width() - 4, search->height() / 2));
  // "0000" first matches 00001. Adding "4" reaches 00004, which is row 3 counting from zero.
  QTest::keyClicks(search, "0000");
  EXPECT_EQ(p.getText("Numparcela"), "00001");
  QTest::keyClicks(search, "4");
  EXPECT_EQ(p.getText("Numparcela"), "00004");
  EXPECT_EQ(browser.list()->currentIndex().row(), 3);
  EXPECT_TRUE(browser.information()->text().startsWith("00004 - CAMPILLO")) << browser.information()->text().toStdString();
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_TRUE(browser.list()->hasFocus()) << "Enter takes the user to the parcel found";

  // Tab 3 is the parcel-name order, and the search label changes with it.
  browser.orderTabs()->setCurrentIndex(3);  // "Nombre parcela"
  EXPECT_EQ(browser.searchLabel()->text(), "Buscar por Nombre de parcela :");
  QTest::mouseClick(search, Qt::LeftButton, {}, QPoint(search->width() / 2, search->height() / 2));
  EXPECT_TRUE(search->text().isEmpty()) << "entering the field starts a new search";
  // Lower-case input is held as capitals. "CAM" finds CAMINO ALTO first, since CAMI sorts before
  // CAMP. "CAMP" moves to CAMPILLO, "CAMPX" matches nothing and stays, and two backspaces followed
  // by "I" return to CAMINO ALTO.
  QTest::keyClicks(search, "cam");
  EXPECT_EQ(search->text(), "CAM") << "typed in capitals";
  EXPECT_EQ(output::RTRIM(p.getText("Parcela")), "CAMINO ALTO");
  QTest::keyClicks(search, "p");
  EXPECT_EQ(output::RTRIM(p.getText("Parcela")), "CAMPILLO");
  QTest::keyClicks(search, "x");
  EXPECT_EQ(output::RTRIM(p.getText("Parcela")), "CAMPILLO") << "CAMPX continues no name";
  QTest::keyClick(search, Qt::Key_Backspace);
  QTest::keyClick(search, Qt::Key_Backspace);
  QTest::keyClicks(search, "i");
  EXPECT_EQ(output::RTRIM(p.getText("Parcela")), "CAMINO ALTO");
  // The work area's record must match the record at the list's current row.
  EXPECT_EQ(browser.list()->area().RECNO(), browser.list()->recordAt(browser.list()->currentIndex().row()));
  canalix::testing::saveScreenshot(browser, "parcelas-buscar");
}

TEST_F(ParcelsScreens, ImportDialogAndImportedReadings) {
  // A 116-column reading line: date in columns 0–9, meter C-00002 from 19, 1234567 litres in the 9
  // columns from 44, and reading number 3 in the last 6. 1234567 litres give 1235 m³.
  std::string line(116, ' ');
  line.replace(0, 10, "15-03-2014");
  line.replace(19, 7, "C-00002");
  line.replace(44, 9, "  1234567");
  line.replace(110, 6, "     3");
  std::ofstream(dir / "LECTURAS.PRN", std::ios::binary) << line << "\r\n";
  // The dialog starts with the folder, no file name and reading number 3.
  ImportDialog dialog(port, {dir, "", 3}, nullptr);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  canalix::testing::typeIntoField(dialog.fileField(), "lecturas.prn");
  EXPECT_EQ(dialog.fileField()->text(), QStringLiteral("LECTURAS.PRN")) << "taken in upper case";
  EXPECT_EQ(dialog.numberField()->text().trimmed(), QStringLiteral("3"));
  EXPECT_TRUE(dialog.folderField()->isReadOnly());
  canalix::testing::saveScreenshot(dialog, "importaprn");
  const ImportChoice choice = dialog.choice();
  EXPECT_EQ(choice.number, 3);
  // The import reads the file named in the dialog's choice into a table.
  const auto table = importReadings(port, *ws, choice);
  ASSERT_TRUE(table);
  ImportedDialog imported(port, *ws, *table, 3, nullptr);
  imported.show();
  // The title shows the reading number padded to four characters.
  EXPECT_EQ(imported.windowTitle(), QStringLiteral("Relación de registros de la lectura número    3"));
  EXPECT_EQ(imported.list()->rows(), 1);
  canalix::testing::saveScreenshot(imported, "lecturas");
  // This pre-answers yes to the question the save asks.
  port.answer(true);
  QTest::mouseClick(imported.saveButton(), Qt::LeftButton);
  // Record 2 is parcel 00002, whose meter C-00002 is the one in the line.
  EXPECT_EQ(read("PARCELAS", 2)->getNumber("ActMetros"), 1235) << port.dump();
}

TEST_F(ParcelsScreens, GenerationDialogTemplateNumberAndDates) {
  // SinRConR 3 makes the dialog use template GENERARE3.
  setConfig([](store::WorkArea& f) { f.put("SinRConR", 3.0); });
  GenerationDialog dialog(port, *ws, 2014, nullptr);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(dialog.templateName(), "GENERARE3");
  EXPECT_EQ(generationTemplate(1, 2), "GENERARE1");
  EXPECT_EQ(generationTemplate(2, 1), "GENERARE2");
  // The first period's receipt is 01, and with two months per period its concept is
  // Enero-Febrero/2014.
  EXPECT_EQ(dialog.field("NumRecibo")->textValue(), "01");
  EXPECT_EQ(output::ALLTRIM(dialog.field("Concepto")->textValue()), "Enero-Febrero/2014");
  // Digits are typed as ddmmyyyy. Each later surcharge date becomes the day after the previous
  // one: the limit 30 April gives 1 May, and 31 May gives 1 June.
  canalix::testing::typeIntoField(dialog.field("FLimite"), "30042014");
  ASSERT_EQ(dialog.field("FLimite")->dateValue(), store::makeDate(2014, 4, 30)) << dialog.field("FLimite")->text().toStdString();
  EXPECT_EQ(dialog.field("FeRe1")->dateValue(), store::makeDate(2014, 5, 1));
  canalix::testing::typeIntoField(dialog.field("FeRe2"), "31052014");
  EXPECT_EQ(dialog.field("FeRe3")->dateValue(), store::makeDate(2014, 6, 1));
  canalix::testing::saveScreenshot(dialog, "generare3");
  // A number of one digit is refused with its message.
  dialog.field("NumRecibo")->setFocus();
  // A one-digit receipt number is refused, and the message goes through the port.
  canalix::testing::typeIntoField(dialog.field("NumRecibo"), "3");
  EXPECT_NE(port.dump().find("Por favor, introduzca el número de recibo con 2 dígitos"), std::string::npos)
      << port.dump();
}

// The browser over the demonstration community's parcels and readings.
TEST(ParcelsBrowserDemo, Picture) {
  // The test only produces a picture, so it is skipped unless a screenshot folder is set.
  if (qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty()) GTEST_SKIP() << "sin carpeta de imágenes";
  canalix::testing::DemoCommunity demo;
  ASSERT_TRUE(demo.ready());
  store::Workspace& ws = demo.workspace();
  {
    ui::ScriptedPort port;
    ParcelsBrowser b(port, ws, 2013, " Gestión de Comunidad de Regantes");
    b.list()->goToRow(3);
    canalix::testing::saveScreenshot(b, "parcelas-demo");
  }
}

}  // namespace
}  // namespace canalix::billing::testing
