// The bank's returned debits: a returns file built from the demonstration
// community's remittance, in both forms, marks exactly its receipts unpaid
// and keeps the reasons, and reading it again changes nothing; bad files and
// bad returns, as one table, each give a clear row and change nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "collection/returns_file.h"
#include "collection/sepa19.h"
#include "collection/sepa_xml.h"
#include "collection_fixture.h"
#include "common/demo_community.h"
#include "members/bank_codes.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "returns_files.h"
#include "ui/scripted_port.h"

namespace canalix::collection {
namespace {

using testing::Rejected;
using testing::Returned;
using testing::readFile;

// Every receipt's payment date and the number of kept returns: what a
// reading may change.
struct State {
  // One payment date per RECIBOS record, in record order, so record `n` is at index `n - 1`. An
  // unpaid receipt gives 0, as the expected state relies on.
  std::vector<int32_t> paid;
  uint32_t returns = 0;
  bool operator==(const State&) const = default;
};

// Every record from 1 to LASTREC is visited by number. The count of returns is simply the number
// of records in DEVOLUCI.
State stateOf(store::Workspace& ws) {
  State s;
  store::WorkArea& r = ws.area("RECIBOS");
  for (uint32_t n = 1; n <= r.LASTREC(); ++n) {
    r.DBGOTO(n);
    s.paid.push_back(r.getDate("FPago").julian);
  }
  s.returns = ws.area("DEVOLUCI").LASTREC();
  return s;
}

// Builds a receipt's end-to-end reference as plot/receipt/year-NIF. Only the ends are trimmed, so
// blanks inside a padded field would stay.
std::string endToEnd(store::WorkArea& r) {
  return output::ALLTRIM(r.getText("Numparcela") + "/" + r.getText("NumRecibo") + "/" + r.getText("Ano") + "-" +
                         r.getText("Nif"));
}

// All 21 codes must have a text. Lookup is exact and case-sensitive, so "am04" and an unlisted
// code both give an empty text. Every text must fit 60 bytes once converted to Windows-1252.
TEST(ReturnsFile, ReasonListHasThePublishedCodesInSpanish) {
  for (const char* code : {"AC01", "AC04", "AC06", "AG01", "AG02", "AM04", "AM05", "BE05", "FF01", "MD01", "MD02",
                           "MD06", "MD07", "MS02", "MS03", "RC01", "RR01", "RR02", "RR03", "RR04", "SL01"})
    EXPECT_FALSE(returnReasonText(code).empty()) << code;
  EXPECT_EQ(returnReasonText("AC04"), "Cuenta cancelada");
  EXPECT_EQ(returnReasonText("AM04"), "Saldo insuficiente");
  EXPECT_EQ(returnReasonText("MD01"), "Sin mandato");
  EXPECT_EQ(returnReasonText("MD06"), "Devolución solicitada por el deudor");
  EXPECT_TRUE(returnReasonText("ZZ99").empty());
  EXPECT_TRUE(returnReasonText("am04").empty());
  for (const auto& [code, text] : returnReasons()) EXPECT_LE(output::cp1252FromUtf8(text).size(), 60u) << code;
}

TEST(ReturnsFile, DemoRemittanceReturnedInBothFormsMarksExactlyItsReceiptsOnce) {
  canalix::testing::DemoCommunity& demo = testing::sharedDemo();
  ASSERT_TRUE(demo.ready());
  store::Workspace& ws = demo.workspace();
  // The period's debit receipts, in the order the remittance writes them.
  const std::vector<uint32_t> records = periodDebitReceipts(ws, 2013, "02");
  // mkdtemp fills in the X's in place, so `tmpl` then names the new directory.
  char tmpl[] = "/tmp/canalix-dev-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path out = tmpl;
  ui::ScriptedPort port;
  port.answer(true);
  ws.area("RECIBOS").DBGOTO(records.front());
  SepaOptions o = sepaDefaults(ws, store::makeDate(2014, 3, 5));
  o.folder = out.string();
  o.fileName = "REMESA";
  // A fixed creation time keeps the written files the same from run to run.
  o.creationTime = "093000";
  ASSERT_EQ(NORMA19SEPA(port, ws, records, o, {.askOverwrite = false, .sleep = testing::noWait}),
            RemittanceResult::kWritten);
  const std::string creditor = output::ALLTRIM(sepaCreditor(o).creditorId);

  // Ten paid receipts of the remittance: five come back in a pain.002, five in the flat form.
  const std::vector<std::string> reasons = {"AM04", "AC04", "MD01", "MD06", "MS02"};
  std::vector<uint32_t> chosen;
  std::vector<Rejected> xmlReturns;
  std::vector<Returned> flatReturned;
  store::WorkArea& r = ws.area("RECIBOS");
  for (const uint32_t n : records) {
    r.DBGOTO(n);
    // Unpaid receipts are skipped because a return against them is refused (kReturnUnpaid). The
    // walk stops taking receipts after ten.
    if (r.getDate("FPago").empty() || chosen.size() == 10) continue;
    const std::string reason = reasons[chosen.size() % 5];
    // XML returns carry the amount and IBAN themselves. Flat returns give only the reference and
    // code, and `flatReturns` copies the rest from the matching debit record of REMESA.Q19.
    if (chosen.size() < 5)
      xmlReturns.push_back({endToEnd(r), xmlAmount(toCents(r.getNumber("ITotalyR"))),
                            members::CALCULARIBAN(r.getText("Cuenta")) + r.getText("Cuenta"), reason, creditor, ""});
    else
      flatReturned.push_back({endToEnd(r), reason});
    chosen.push_back(n);
  }
  ASSERT_EQ(chosen.size(), 10u);
  std::ofstream(out / "DEV.XML", std::ios::binary) << testing::pain002(xmlReturns);
  std::ofstream(out / "DEV.Q19", std::ios::binary) << testing::flatReturns(readFile(out / "REMESA.Q19"), flatReturned);

  // The expected state is the present one with the ten payment dates cleared. It also assumes
  // DEVOLUCI holds no records yet in the shared demo, because the count is set to 10 outright.
  State expected = stateOf(ws);
  for (const uint32_t n : chosen) expected.paid[n - 1] = 0;
  expected.returns = 10;
  for (const char* name : {"DEV.XML", "DEV.Q19"}) {
    // The date passed in is the reading date. The checks below show that each return keeps the
    // date inside the file instead.
    const ReturnsRun run = processReturnsFile(port, ws, out / name, store::makeDate(2014, 3, 11), testing::noWait);
    ASSERT_TRUE(run.file.fault.empty()) << run.file.fault;
    ASSERT_EQ(run.rows.size(), 5u) << name;
    EXPECT_EQ(run.taken(), 5) << name;
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(run.rows[i].observa, kReturnTaken) << name << i;
      EXPECT_EQ(run.rows[i].record.reason, reasons[i]);
      EXPECT_EQ(run.rows[i].record.returnDate, store::makeDate(2014, 3, 10));
    }
  }
  EXPECT_EQ(stateOf(ws), expected);
  // The reasons are kept with their texts, one row per return.
  store::WorkArea& dev = ws.area("DEVOLUCI");
  std::map<std::string, int> byReason;
  // The reason text is stored padded and in Windows-1252, so it is trimmed and converted before
  // comparing with the UTF-8 list.
  for (dev.DBGOTOP(); !dev.Eof(); dev.DBSKIP()) {
    ++byReason[dev.getText("Motivo")];
    EXPECT_EQ(output::utf8FromCp1252(output::ALLTRIM(dev.getText("TMotivo"))), returnReasonText(dev.getText("Motivo")));
    EXPECT_EQ(dev.getDate("FDevol"), store::makeDate(2014, 3, 10));
  }
  EXPECT_EQ(byReason, (std::map<std::string, int>{{"AC04", 2}, {"AM04", 2}, {"MD01", 2}, {"MD06", 2}, {"MS02", 2}}));

  // A second reading of either file changes nothing and says why.
  for (const char* name : {"DEV.XML", "DEV.Q19"}) {
    // The second reading passes a later date, yet each row names the first reading's date. A
    // receipt already returned is therefore refused with the date its return was recorded.
    const ReturnsRun again = processReturnsFile(port, ws, out / name, store::makeDate(2014, 3, 12), testing::noWait);
    EXPECT_EQ(again.taken(), 0);
    for (const ReturnResult& row : again.rows) EXPECT_EQ(row.observa, std::string(kReturnBefore) + "11-03-2014");
  }
  EXPECT_EQ(stateOf(ws), expected);
  // Cleanup is skipped whenever an ASSERT above ends the test early.
  std::filesystem::remove_all(out);
}

// The remittance helper writes R.Q19 into the fixture directory with a fixed creation time. It
// hands the options back through `o`, so callers can derive the creditor identifier from them.
class Returns : public testing::CollectionDir {
 protected:
  // The flat remittance of the receipts `chosen`, charged on 5 March 2014, as written in R.Q19.
  std::string remittance(const std::vector<uint32_t>& chosen, SepaOptions& o) {
    ws->area("RECIBOS").DBGOTO(chosen.front());
    o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
    o.folder = dir.string();
    o.fileName = "R";
    o.creationTime = "101010";
    port.answer(true);
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in a function returning
    // void.
    EXPECT_EQ(NORMA19SEPA(port, *ws, chosen, o, {.askOverwrite = false, .sleep = testing::noWait}),
              RemittanceResult::kWritten);
    return readFile(dir / "R.Q19");
  }
};

TEST_F(Returns, BadFilesAndBadReturnsGiveAClearRowAndChangeNothing) {
  const uint32_t paid = addReceipt({"00001", "   1", "UNO", 2, "21000418450200051332", 45.20, store::makeDate(2014, 3, 5)});
  addReceipt({"00002", "   2", "DOS", 2, "21000418450200051332", 30.00, store::makeDate(2014, 3, 5)});
  // The third receipt has no payment date. Since it is in the remittance, a return for it tests
  // the already-unpaid refusal.
  const uint32_t unpaid = addReceipt({"00003", "   3", "TRES"});
  // This receipt differs in its fourth field and stays out of the remittance; the "paid in cash"
  // case expects kReturnCash for it.
  addReceipt({"00004", "   4", "CUATRO", 3, "21000418450200051332", 12.00, store::makeDate(2014, 3, 5)});
  SepaOptions o;
  const std::string q19 = remittance({paid, paid + 1, unpaid}, o);
  const std::string us = output::ALLTRIM(sepaCreditor(o).creditorId);
  const std::string iban = members::CALCULARIBAN("21000418450200051332") + "21000418450200051332";
  const std::string ref1 = "00001/05/2014-012345678Z";
  const std::string flat1 = testing::flatReturns(q19, {{ref1, "AM04"}});
  std::string otherCreditor = flat1;
  // Each occurrence of our identifier is replaced by another one cut to the same length. Record
  // widths and field positions stay unchanged, and only the creditor check can fail.
  for (size_t at = otherCreditor.find(us); at != std::string::npos; at = otherCreditor.find(us, at + 1))
    otherCreditor.replace(at, us.size(), members::CALCULAIDENTIFICADOR("000", "B18000001").substr(0, us.size()));
  // Wraps a single transaction in a whole pain.002 report.
  const auto xml = [&](Rejected r) { return testing::pain002({r}); };

  struct Case {
    const char* why;
    std::string bytes;
    std::string row;  // the start of the only row's result
  };
  const std::vector<Case> cases = {
      {"another creditor's flat file", otherCreditor, "El fichero es de otro acreedor (ES"},
      {"flat file cut short", flat1.substr(0, flat1.size() - 700), "Fichero incompleto"},
      {"flat file without its last total", flat1.substr(0, flat1.size() - 602), "Fichero incompleto: falta el registro"},
      {"XML of another namespace", testing::pain002({{ref1, "45.20", iban, "AM04", us, ""}},
                                                    std::string(kPain008Namespace)),
       "El XML no es un informe de estado de adeudos (pain.002)"},
      {"XML cut short", xml({ref1, "45.20", iban, "AM04", us, ""}).substr(0, 300), "El fichero no es un XML completo"},
      {"neither form", "hola\r\n", "No es un fichero de devoluciones"},
      {"empty file", "", "El fichero está vacío."},
      {"unknown reason code", xml({ref1, "45.20", iban, "ZZ99", us, ""}), "No anotada. Código de motivo desconocido: ZZ99"},
      {"unknown receipt", xml({"99999/05/2014-012345678Z", "45.20", iban, "AM04", us, ""}), std::string(kReturnUnknownReceipt)},
      {"already unpaid", xml({"00003/05/2014-012345678Z", "45.20", iban, "AM04", us, ""}), std::string(kReturnUnpaid)},
      {"paid in cash", xml({"00004/05/2014-012345678Z", "12.00", iban, "AM04", us, ""}), std::string(kReturnCash)},
      {"another amount", xml({ref1, "45.19", iban, "AM04", us, ""}), std::string(kReturnAmount)},
      {"another creditor's pain.002", xml({ref1, "45.20", iban, "AM04", "ES12000B18000001", ""}),
       "El fichero es de otro acreedor (ES12000B18000001)"},
      {"a reference of another document", xml({"00001/05/2014-99999999R", "45.20", iban, "AM04", us, ""}),
       std::string(kReturnUnknownReceipt)},
  };
  // Every case, including the per-return refusals, must leave the payment dates and the DEVOLUCI
  // count exactly as they were.
  const State before = stateOf(*ws);
  for (const Case& c : cases) {
    // Truncating overwrites the same file for each case, so no bytes are left over from a longer
    // earlier case.
    std::ofstream(dir / "DEV.TXT", std::ios::binary | std::ios::trunc) << c.bytes;
    const ReturnsRun run = processReturnsFile(port, *ws, dir / "DEV.TXT", store::makeDate(2014, 3, 11), testing::noWait);
    ASSERT_EQ(run.rows.size(), 1u) << c.why;
    // `rfind(x, 0) == 0` is a starts-with test, because `row` holds only the start of the expected
    // result.
    EXPECT_EQ(run.rows[0].observa.rfind(c.row, 0), 0u) << c.why << ": " << run.rows[0].observa;
    EXPECT_FALSE(run.rows[0].taken) << c.why;
    EXPECT_EQ(stateOf(*ws), before) << c.why;
  }

  // Without the reference, the remittance information, amount and account find the receipt.
  std::ofstream(dir / "DEV.XML", std::ios::binary) << xml({"", "30.00", iban, "MD06", us, "Recibo num.: 00002/05/2014"});
  ReturnsRun run = processReturnsFile(port, *ws, dir / "DEV.XML", store::makeDate(2014, 3, 11), testing::noWait);
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0].observa, kReturnTaken);
  // The reference is returned without its part after the dash.
  EXPECT_EQ(returnReference(run.rows[0]), "00002/05/2014");
  ws->area("RECIBOS").DBGOTO(paid + 1);
  EXPECT_TRUE(ws->area("RECIBOS").getDate("FPago").empty());
  EXPECT_EQ(returnNote(*ws, ws->area("RECIBOS")), "Devuelto el 10-03-2014 - MD06 Devolución solicitada por el deudor");
  ws->area("RECIBOS").DBGOTO(paid);
  // A receipt with no recorded return gives an empty note.
  EXPECT_EQ(returnNote(*ws, ws->area("RECIBOS")), "");
  // ... but not when the account is another.
  std::ofstream(dir / "DEV.XML", std::ios::binary | std::ios::trunc)
      << xml({"", "45.20", "ES7620770024003102575766", "MD06", us, "Recibo num.: 00001/05/2014"});
  run = processReturnsFile(port, *ws, dir / "DEV.XML", store::makeDate(2014, 3, 11), testing::noWait);
  EXPECT_EQ(run.rows[0].observa, kReturnUnknownReceipt);
}

// A bank may number the records of its returns file in the remittance's
// series (01 to 05) or in its own (21 to 25): the file reads the same.
TEST_F(Returns, FlatFileReadsTheSameInEitherSeriesOfRecordCodes) {
  const uint32_t paid = addReceipt({"00001", "   1", "UNO", 2, "21000418450200051332", 45.20, store::makeDate(2014, 3, 5)});
  SepaOptions o;
  const std::string flat = testing::flatReturns(remittance({paid}, o), {{"00001/05/2014-012345678Z", "MD06"}});
  std::string ownSeries = flat;
  // The first character of each record becomes '2' when it is '0', so 01 to 05 turn into 21 to 25.
  // The 99 record does not start with '0' and stays as it was.
  for (size_t at = 0; at < ownSeries.size(); at = ownSeries.find('\n', at) + 1)
    if (ownSeries[at] == '0') ownSeries[at] = '2';
  // Checks that the rewrite actually changed the first record's code.
  ASSERT_NE(ownSeries.substr(0, 2), flat.substr(0, 2));
  // `readReturnsFile` only parses the text and does not touch the workspace. `a` serves as the
  // reference reading of the unchanged series.
  const ReturnsFile a = readReturnsFile(flat, store::makeDate(2014, 3, 20));
  const ReturnsFile b = readReturnsFile(ownSeries, store::makeDate(2014, 3, 20));
  EXPECT_EQ(b.fault, "");
  ASSERT_EQ(b.returns.size(), 1u);
  EXPECT_EQ(b.creditorId, a.creditorId);
  EXPECT_EQ(b.returns[0].endToEnd, a.returns[0].endToEnd);
  EXPECT_EQ(b.returns[0].reason, "MD06");
  EXPECT_EQ(b.returns[0].cents, a.returns[0].cents);
  // The return date comes from the record, not from the date passed to the reader.
  EXPECT_EQ(b.returns[0].returnDate.julian, store::makeDate(2014, 3, 10).julian);
}

TEST_F(Returns, ALockedReceiptIsNotMarkedAndSaysSo) {
  const uint32_t paid = addReceipt({"00001", "   1", "UNO", 2, "21000418450200051332", 45.20, store::makeDate(2014, 3, 5)});
  ws->area("RECIBOS").DBGOTO(paid);
  // The creditor identifier is the community's first one, read while the receipt table is on the
  // receipt.
  const std::string us = output::ALLTRIM(communityCreditorIds(*ws).front());
  std::ofstream(dir / "DEV.XML", std::ios::binary)
      << testing::pain002({{"00001/05/2014-012345678Z", "45.20", "", "AM04", us, ""}});
  // Another handle of the same table holds the receipt's lock.
  store::Workspace other(dir);
  store::ABREFI(other);
  store::WorkArea& held = other.area("RECIBOS");
  held.DBGOTO(paid);
  ASSERT_TRUE(held.RLOCK());
  // The returns run tries the receipt while it is held and gives up with kReturnLocked. Because
  // `noWait` is passed, it does not sit waiting for the lock.
  const ReturnsRun run = processReturnsFile(port, *ws, dir / "DEV.XML", store::makeDate(2014, 3, 11), testing::noWait);
  // The lock is released before the checks, so the receipt can be read back freely.
  held.DBRUNLOCK();
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0].observa, kReturnLocked);
  ws->area("RECIBOS").DBGOTO(paid);
  EXPECT_FALSE(ws->area("RECIBOS").getDate("FPago").empty());
  // No return is recorded for a receipt that could not be locked.
  EXPECT_EQ(ws->area("DEVOLUCI").LASTREC(), 0u);
}

}  // namespace
}  // namespace canalix::collection
