// The ledger's screens as a user works them: the year typed into the year
// field, an entry typed into its dialog, an amount too wide for its field
// refused, and the print dialog's proposed range and summary.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QApplication>
#include <gtest/gtest.h>

#include "accounting/accounting_fixture.h"
#include "accounting/gastos_browser.h"
#include "accounting/gastos_dialog.h"
#include "accounting/ledger.h"
#include "accounting/listagas_dialog.h"
#include "common/dialog_controls.h"
#include "config/calculator_dialog.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "output/text_format.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::accounting {
namespace {

using canalix::testing::control;

// Works the ledger screens the way a user does, with keys and clicks, on a data directory holding
// a company name and groups A01 and B02. Entries go into GASTOS under the key ledgerKey builds for
// a year, always dated in March and filed under A01. The browser test checks that the year field
// applies only when it is left or stepped. The dialog tests check the arithmetic, the stored
// fields and the refusals. The print dialog hands its job to a preview sink instead of a window.
class GastosScreens : public testing::AccountingDir {
 protected:
  void SetUp() override {
    AccountingDir::SetUp();
    // CoNombre supplies the name the browser puts in its title.
    setConfig([](store::WorkArea& f) { f.put("CoNombre", std::string("C.R. DE PRUEBA")); });
    addGroup("A01", "AGUA");
    addGroup("B02", "LUZ");
  }
  void addEntry(int year, int day, int tipo, const char* text, double importe) {
    add("GASTOS", [&](store::WorkArea& g) {
      g.put("AnNum", ledgerKey(year));
      g.put("Fecha", store::makeDate(year, 3, day));
      g.put("Codigo", std::string("A01"));
      g.put("Concepto", std::string(text));
      g.put("Tipo", double(tipo));
      g.put("Precio", importe);
      g.put("Cantidad", 1.0);
      // The quantity is 1, so Importe and Total both equal the price.
      g.put("Importe", importe);
      g.put("Total", importe);
    });
  }
};

TEST_F(GastosScreens, AYearTypedIntoTheYearFieldIsTakenWhenTheFieldIsLeft) {
  addEntry(2014, 1, 1, "GASOIL", 40);
  addEntry(2014, 2, 2, "CUOTAS", 300);
  addEntry(2013, 3, 1, "LUZ", 12);
  GastosBrowser browser(port, *ws, 2014);
  canalix::testing::showActive(browser);
  EXPECT_EQ(browser.windowTitle(), QStringLiteral("Gastos/Ingresos de C.R. DE PRUEBA"));
  // The counter shows the entry count right-aligned in five characters; only the two 2014 entries
  // belong to the year.
  EXPECT_EQ(browser.counter()->text(), QStringLiteral("    2"));
  EXPECT_EQ(browser.list()->rows(), 2);
  canalix::testing::saveScreenshot(browser, QStringLiteral("gastos_browser"));
  QSpinBox* year = browser.yearField();
  year->setFocus(Qt::TabFocusReason);
  year->selectAll();
  canalix::testing::typeKeys(year, "2013");
  EXPECT_EQ(browser.key(), "2014   1") << "nothing happens at each digit";
  // Tab leaves the field, which is when the typed year is taken; events are processed so the list
  // refreshes.
  QTest::keyClick(year, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(browser.key(), "2013   1");
  EXPECT_EQ(browser.counter()->text(), QStringLiteral("    1"));
  EXPECT_EQ(browser.list()->rows(), 1);
  // The arrow key steps 2013 to 2014, and the list follows at once.
  QTest::keyClick(year, Qt::Key_Up);
  EXPECT_EQ(browser.key(), "2014   1") << "a spin step as before";
  EXPECT_EQ(browser.list()->rows(), 2);
}

TEST_F(GastosScreens, AnEntryTypedIntoItsDialogIsStoredInTheLedgerYear) {
  std::vector<std::string> concepts = CARGACONCEPTOS(*ws);
  GastosDialog dialog(port, *ws, QString::fromUtf8(kNewEntryTitle), true, ledgerKey(2013), CARGACODIGOS(*ws),
                      concepts);
  canalix::testing::showActive(dialog);
  auto* concept_box = control<QComboBox>(dialog, "conceptCombo");
  concept_box->lineEdit()->setFocus(Qt::TabFocusReason);
  canalix::testing::typeKeys(concept_box->lineEdit(), "REPARACIÓN BOMBA");
  // 0,0125 × 801 = 10.0125, stored as Importe 10.01; with the 2,1 typed in vatField the total is
  // 10.01 + 2.10 = 12,11.
  canalix::testing::typeIntoField(control<ui::EditField>(dialog, "priceField"), "0,0125");
  canalix::testing::typeIntoField(control<ui::EditField>(dialog, "quantityField"), "801");
  canalix::testing::typeIntoField(control<ui::EditField>(dialog, "vatField"), "2,1");
  EXPECT_EQ(control<ui::EditField>(dialog, "totalField")->text().trimmed(), QStringLiteral("12,11"));
  // Index 2 selects B02, which the save stores as Codigo.
  control<QComboBox>(dialog, "groupCombo")->setCurrentIndex(2);
  canalix::testing::saveScreenshot(dialog, QStringLiteral("gastos_dialog"));
  port.answer(true);  // keep the new concept
  QTest::mouseClick(control<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
  ASSERT_TRUE(dialog.saved()) << port.dump();
  const store::WorkArea& g = ws->area("GASTOS");
  // AnNum is the key passed to the dialog for 2013.
  EXPECT_EQ(g.getText("AnNum"), "2013   1");
  EXPECT_EQ(g.getText("Codigo"), "B02");
  // The concept is stored with one byte for Ó and padded to thirty characters.
  EXPECT_EQ(g.getText("Concepto"), output::PADR("REPARACI\xD3N BOMBA", 30));
  EXPECT_DOUBLE_EQ(g.getNumber("Importe"), 10.01);
  EXPECT_DOUBLE_EQ(g.getNumber("Total"), 12.11);
  // Answering yes to the question on the new concept added it to the concepts list.
  EXPECT_EQ(CARGACONCEPTOS(*ws), (std::vector<std::string>{"REPARACI\xD3N BOMBA"}));
}

TEST_F(GastosScreens, APriceWiderThanItsFieldIsRefusedAndTheFocusStays) {
  std::vector<std::string> concepts;
  GastosDialog dialog(port, *ws, QString::fromUtf8(kNewEntryTitle), true, ledgerKey(2014), CARGACODIGOS(*ws),
                      concepts);
  canalix::testing::showActive(dialog);
  auto* price = control<ui::EditField>(dialog, "priceField");
  // 1234567 is wider than the price field, so leaving the field raises one alert and keeps the
  // focus there.
  canalix::testing::typeIntoField(price, "1234567");
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].title, "¡¡¡ Atención !!!");
  EXPECT_TRUE(price->hasFocus());
  QTest::mouseClick(control<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
  EXPECT_FALSE(dialog.saved());
  // Accept after the refusal saves nothing: GASTOS stays empty.
  EXPECT_EQ(ws->area("GASTOS").LASTREC(), 0u) << "nothing written, nothing ended";
}

TEST_F(GastosScreens, AnEntryWithoutGroupIsNotAccepted) {
  std::vector<std::string> concepts;
  GastosDialog dialog(port, *ws, QString::fromUtf8(kNewEntryTitle), true, ledgerKey(2014), CARGACODIGOS(*ws),
                      concepts);
  canalix::testing::showActive(dialog);
  // With no group chosen, accept raises one alert and the dialog stays open.
  QTest::mouseClick(control<QPushButton>(dialog, "acceptButton"), Qt::LeftButton);
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text, "Debe señalar un Grupo de Gastos/Ingresos");
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(GastosScreens, ThePrintDialogPrintsTheSummaryToItsPreview) {
  addEntry(2014, 1, 1, "GASOIL", 40);
  addEntry(2014, 2, 2, "CUOTAS", 300);
  ListaGasDialog dialog(port, *ws, ledgerKey(2014));
  int pages = 0;
  std::string document;
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) {
    pages = job.pageCount();
    document = job.documentName();
  });
  canalix::testing::showActive(dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Imprimir Listado de Gastos/Ingresos"));
  // The proposed range comes from today's date, so it is derived here the same way instead of
  // fixing a date.
  const DateRange proposed = proposedRange(store::today());
  EXPECT_EQ(dialog.report().range.from, proposed.from);
  // The from field is either disabled or read-only while the whole-year option is set.
  EXPECT_FALSE(control<QWidget>(dialog, "fromField")->isEnabled() &&
               !control<ui::EditField>(dialog, "fromField")->isReadOnly())
      << "the dates are for a range only";
  EXPECT_TRUE(control<QRadioButton>(dialog, "summaryRadio")->isChecked());
  EXPECT_TRUE(control<QRadioButton>(dialog, "expensesRadio")->isChecked());
  EXPECT_TRUE(control<QRadioButton>(dialog, "wholeYearRadio")->isChecked());
  canalix::testing::saveScreenshot(dialog, QStringLiteral("listagas_dialog"));
  // Summary, expenses and whole year are the defaults, so one click yields one page named as the
  // summary.
  QTest::mouseClick(control<QPushButton>(dialog, "printButton"), Qt::LeftButton);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(document, "Resumen Gastos/Ingresos");
}

TEST_F(GastosScreens, TheCalculatorToolOpensTheEuroCalculator) {
  GastosBrowser browser(port, *ws, 2014);
  canalix::testing::showActive(browser);
  auto* tool = control<QToolButton>(browser, "calculatorTool");
  ASSERT_TRUE(tool->isEnabled());
  QString opened;
  // The click blocks while the calculator runs its own event loop; this zero-delay timer fires
  // inside that loop, reads the title and closes the calculator.
  QTimer::singleShot(0, [&opened] {
    auto* calculator = qobject_cast<config::CalculatorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(calculator, nullptr) << "no calculator open";
    opened = calculator->windowTitle();
    calculator->reject();
  });
  QTest::mouseClick(tool, Qt::LeftButton);
  EXPECT_EQ(opened, QStringLiteral("Calculadora Euros/Pesetas"));
  // Opening the calculator sends nothing through the port.
  EXPECT_TRUE(port.calls().empty()) << port.dump();
}

}  // namespace
}  // namespace canalix::accounting
