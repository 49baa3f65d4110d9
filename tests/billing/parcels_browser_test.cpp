// The parcels and readings browser, the reading import dialogs and the
// generation dialog as a user drives them.
#include "billing/parcels_browser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "billing/generation_dialog.h"
#include "billing/readings_dialog.h"
#include "billing_fixture.h"
#include "common/demo_community.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "output/text_format.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::billing::testing {
namespace {

class ParcelsScreens : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    for (int i = 2; i <= 6; ++i) {
      char number[6];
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

TEST_F(ParcelsScreens, BrowserCountsSelectsAndShowsInactive) {
  ParcelsBrowser browser(port, *ws, 2014, "");
  browser.show();
  QApplication::processEvents();
  EXPECT_EQ(browser.list()->rows(), 5) << "the inactive parcel is hidden";
  EXPECT_EQ(browser.counter()->text().trimmed().toInt(), 5);
  EXPECT_TRUE(browser.information()->text().startsWith(QStringLiteral("00001 - El Pago Alto")))
      << browser.information()->text().toStdString();
  browser.list()->setFocus();
  QTest::keyClick(browser.list(), Qt::Key_Space);
  EXPECT_EQ(browser.selection().size(), 1u);
  EXPECT_TRUE(browser.button(ParcelsBrowser::Button::kViewSelection)->isEnabled());
  EXPECT_FALSE(browser.button(ParcelsBrowser::Button::kNew)->isEnabled());
  EXPECT_FALSE(browser.button(ParcelsBrowser::Button::kDelete)->isEnabled());
  canalix::testing::saveScreenshot(browser, "parcelas");
  QTest::mouseClick(browser.inactiveBox(), Qt::LeftButton, {}, QPoint(6, browser.inactiveBox()->height() / 2));
  EXPECT_EQ(browser.list()->rows(), 6);
  EXPECT_TRUE(read("FRECU2", 1)->getLogical("NoRecibo")) << "the choice is kept";
}

TEST_F(ParcelsScreens, ImportDialogAndImportedReadings) {
  std::string line(116, ' ');
  line.replace(0, 10, "15-03-2014");
  line.replace(19, 7, "C-00002");
  line.replace(44, 9, "  1234567");
  line.replace(110, 6, "     3");
  std::ofstream(dir / "LECTURAS.PRN", std::ios::binary) << line << "\r\n";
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
  const auto table = importReadings(port, *ws, choice);
  ASSERT_TRUE(table);
  ImportedDialog imported(port, *ws, *table, 3, nullptr);
  imported.show();
  EXPECT_EQ(imported.windowTitle(), QStringLiteral("Relación de registros de la lectura número    3"));
  EXPECT_EQ(imported.list()->rows(), 1);
  canalix::testing::saveScreenshot(imported, "lecturas");
  port.answer(true);
  QTest::mouseClick(imported.saveButton(), Qt::LeftButton);
  EXPECT_EQ(read("PARCELAS", 2)->getNumber("ActMetros"), 1235) << port.dump();
}

TEST_F(ParcelsScreens, GenerationDialogTemplateNumberAndDates) {
  setConfig([](store::WorkArea& f) { f.put("SinRConR", 3.0); });
  GenerationDialog dialog(port, *ws, 2014, nullptr);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(dialog.templateName(), "GENERARE3");
  EXPECT_EQ(generationTemplate(1, 2), "GENERARE1");
  EXPECT_EQ(generationTemplate(2, 1), "GENERARE2");
  EXPECT_EQ(dialog.field("NumRecibo")->textValue(), "01");
  EXPECT_EQ(output::ALLTRIM(dialog.field("Concepto")->textValue()), "Enero-Febrero/2014");
  canalix::testing::typeIntoField(dialog.field("FLimite"), "30042014");
  ASSERT_EQ(dialog.field("FLimite")->dateValue(), store::makeDate(2014, 4, 30)) << dialog.field("FLimite")->text().toStdString();
  EXPECT_EQ(dialog.field("FeRe1")->dateValue(), store::makeDate(2014, 5, 1));
  canalix::testing::typeIntoField(dialog.field("FeRe2"), "31052014");
  EXPECT_EQ(dialog.field("FeRe3")->dateValue(), store::makeDate(2014, 6, 1));
  canalix::testing::saveScreenshot(dialog, "generare3");
  // A number of one digit is refused with its message.
  dialog.field("NumRecibo")->setFocus();
  canalix::testing::typeIntoField(dialog.field("NumRecibo"), "3");
  EXPECT_NE(port.dump().find("Por favor, introduzca el número de recibo con 2 dígitos"), std::string::npos)
      << port.dump();
}

// The browser over the demonstration community's parcels and readings.
TEST(ParcelsBrowserDemo, Picture) {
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
