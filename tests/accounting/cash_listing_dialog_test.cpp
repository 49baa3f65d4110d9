// The cash book's "Imprimir" and the cash counts' "Imprimir" from the table
// browser, as a user reaches them: the listing's options typed, a missing
// date refused, the pages sent to the preview; the count's page previewed.
#include "accounting/cash_listing_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "accounting/table_browser.h"
#include "accounting_fixture.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "output/preview_window.h"
#include "ui/qt/edit_field.h"

namespace canalix::accounting {
namespace {

using ui::CallKind;

// Drives the cash book's listing dialog and the count browser's print button on a directory
// holding two March 2014 movements and one count. Each screen gets a preview sink, so the printed
// job is captured and its page count and document name are kept, instead of a preview window
// opening. A refused print shows as the sink never being called.
class CashListingDialogTest : public testing::AccountingDir {
 protected:
  void SetUp() override {
    AccountingDir::SetUp();
    // Importe is 10 × day: 20 on the 2nd and 90 on the 9th, both income.
    for (int day : {2, 9}) {
      add("CAJA", [&](store::WorkArea& a) {
        a.put("Fecha", store::makeDate(2014, 3, day));
        a.put("Concepto", std::string("COBRO"));
        a.put("Importe", 10.0 * day);
        a.put("Tipo", 1.0);
      });
    }
    add("ARQUEO", [&](store::WorkArea& a) {
      a.put("Fecha", store::makeDate(2014, 3, 31));
      a.put("CE10", 3.0);
    });
  }
};

TEST_F(CashListingDialogTest, OptionsTypedAndAMissingDateRefused) {
  store::WorkArea& caja = ws->area("CAJA");
  caja.DBSETORDER(1);
  caja.DBGOTOP();  // the newest: 09-03-2014
  CashListingDialog d(port, caja);
  int pages = 0;
  std::string name;
  d.setPreviewSink([&](output::RecordedJob&& job, bool modal) {
    pages = job.pageCount();
    name = job.documentName();
    EXPECT_TRUE(modal);
  });
  d.show();
  EXPECT_EQ(d.firstField()->dateValue(), store::makeDate(2014, 3, 9)) << "proposed: the movement the browser stands on";
  EXPECT_EQ(d.lastField()->dateValue(), store::makeDate(2014, 3, 9));
  // Eight digits (day, month, year) fill the date field.
  canalix::testing::typeIntoField(d.firstField(), "01032014");
  d.kindButton(CashKind::kIn)->setChecked(true);
  d.dailyBox()->setChecked(true);
  canalix::testing::saveScreenshot(d, "cash-listing-options");
  const CashListingOptions o = d.options();
  EXPECT_EQ(o.first, store::makeDate(2014, 3, 1));
  EXPECT_EQ(o.kind, CashKind::kIn);
  EXPECT_TRUE(o.dailySubtotals);
  d.print();
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(name, "Listado de Caja");

  pages = 0;
  // An empty first date stops print before any page: the sink is not called and one alert names
  // the missing date.
  d.firstField()->bindDate({});
  d.print();
  EXPECT_EQ(pages, 0);
  ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, kNoFirstDate);
}

TEST_F(CashListingDialogTest, TheCountBrowserPrintsTheCurrentCount) {
  const DatoTable* config = datoTable("ARQUEO");
  ASSERT_NE(config, nullptr);
  TableBrowser screen(port, *ws, *config);
  std::string name;
  screen.setPreviewSink([&](output::RecordedJob&& job, bool) { name = job.documentName(); });
  screen.show();
  // The browser stands on the only count, so its date names the document.
  QTest::mouseClick(screen.printButton(), Qt::LeftButton);
  EXPECT_EQ(name, "Arqueo de caja del día 31-03-2014");
  // The port recorded no call of any kind while printing.
  EXPECT_TRUE(port.calls().empty()) << "no notice of a later version";
}

}  // namespace
}  // namespace canalix::accounting
