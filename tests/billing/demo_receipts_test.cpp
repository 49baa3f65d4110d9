// The demo community's receipts on a small community of its own.
#include "billing/demo_receipts.h"

#include <gtest/gtest.h>

#include <set>

#include "billing/billing_fixture.h"
#include "output/text_format.h"

namespace canalix::billing {
namespace {

using testing::BillingDir;

class DemoReceiptsTest : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();  // member 1 with parcel 00001
    addMember("   2", "PEREZ", "RUIZ", "ANA", "M", 3, "");
    addMember("   3", "", "", "", "E", 1, "", "RIEGOS DEL SUR S.L.");
    const char* holders[] = {"   1", "   2", "   3", "   2", "   3", "   1", "   2"};
    for (int i = 0; i < 7; ++i) addParcel("0001" + std::to_string(i), holders[i], 0.75 + i * 0.5);
    // An inactive parcel, and one whose holder does not exist: no receipts.
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBGOTO(addParcel("00090", "   1", 1.0));
    ASSERT_TRUE(p.RLOCK());
    p.put("NoRecibo", true);
    p.DBRUNLOCK();
    p.DBCOMMIT();
    addParcel("00091", "  99", 1.0);
  }
};

TEST_F(DemoReceiptsTest, TwoPeriodsPaidUnpaidSurchargeAndCash) {
  const DemoReceipts made = makeDemoReceipts(port, *ws, 2013);
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(made.receipts, 16);  // 8 billed parcels, two periods
  EXPECT_EQ(made.paid + made.unpaid, made.receipts);
  EXPECT_GT(made.paid, made.unpaid);
  EXPECT_GE(made.unpaid, 1);
  EXPECT_GE(made.surchargeOwed, 1);
  EXPECT_GE(made.cash, 1);
  EXPECT_EQ(made.cashBookRows, made.cash);
  ASSERT_EQ(count("RECIBOS"), 16u);
  EXPECT_EQ(count("CAJA"), uint32_t(made.cash));

  // What the receipts hold, read as another copy would.
  store::Workspace other(dir);
  ASSERT_TRUE(other.DBUSEAREA(true, "RECIBOS.DBF", "RECIBOS", true, true));
  store::WorkArea& r = other.area("RECIBOS");
  int paid = 0, owed = 0, cash = 0;
  std::set<std::string> parcels;
  for (r.DBGOTOP(); !r.Eof(); r.DBSKIP()) {
    parcels.insert(r.getText("Numparcela"));
    EXPECT_EQ(r.getText("Ano"), "2013");
    const std::string number = r.getText("NumRecibo");
    EXPECT_TRUE(number == "01" || number == "02");
    EXPECT_EQ(output::ALLTRIM(r.getText("Concepto")),
              number == "01" ? "Enero-Febrero/2013" : "Marzo-Abril/2013");
    EXPECT_EQ(r.getNumber("Consumo"), r.getNumber("ActMetros") - r.getNumber("AntMetros"));
    EXPECT_GT(r.getNumber("ITotal"), 0);
    EXPECT_DOUBLE_EQ(r.getNumber("ITotalyR"), r.getNumber("ITotal") + r.getNumber("IRecargo"));
    if (!r.getDate("FPago").empty()) ++paid;
    if (r.getLogical("LRecargo")) {
      ++owed;
      EXPECT_FALSE(r.getDate("FPago").empty());
      EXPECT_EQ(r.getNumber("Recargo"), 10);
    }
    if (r.getNumber("Pago") == 3 && !r.getDate("FPago").empty()) ++cash;
  }
  EXPECT_EQ(paid, made.paid);
  EXPECT_EQ(owed, made.surchargeOwed);
  EXPECT_EQ(cash, made.cash);
  EXPECT_EQ(parcels.count("00090"), 0u);
  EXPECT_EQ(parcels.count("00091"), 0u);

  // The cash book rows name their receipt.
  auto caja = read("CAJA", 1);
  EXPECT_EQ(caja->getText("Concepto").substr(0, 7), "Recibo ");
  EXPECT_EQ(caja->getNumber("Tipo"), 1);
  EXPECT_GT(caja->getNumber("Importe"), 0);

  // Made once: a second run finds the periods and writes nothing.
  const DemoReceipts again = makeDemoReceipts(port, *ws, 2013);
  EXPECT_EQ(again.receipts, 0);
  EXPECT_EQ(count("RECIBOS"), 16u);
}

}  // namespace
}  // namespace canalix::billing
