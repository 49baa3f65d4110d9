// The bank's payments file: records built from the bar codes of printed
// receipts pay exactly those receipts; wrong amounts, unknown references and
// every kind of bad record leave receipts unpaid with the row saying why.
#include <gtest/gtest.h>

#include <fstream>

#include "collection/payments_file.h"
#include "collection/receipt_form.h"
#include "collection_fixture.h"
#include "output/cp1252.h"
#include "output/page_geometry.h"
#include "output/text_format.h"

namespace canalix::collection {
namespace {

using testing::ReceiptRow;

// A payment record as the bank writes it for a receipt paid with its bar
// code: the issuer after the marker, bank, branch, payment date, the amount
// in 12 digits, the due date and the reference of the bar code.
std::string paymentRecord(const ReceiptBarcode& code, std::string_view paidOn = "150314",
                          std::string_view amount12 = {}) {
  // The pieces add up to kPaymentRecordLength, which is checked below for every record built here.
  // The bad-record cases cut or splice these strings afterwards.
  std::string r = std::string(kPaymentMarker) + output::PADR(code.issuer, 15) + "2100" + "0418" + std::string(paidOn) +
                  (amount12.empty() ? "00" + code.amount : std::string(amount12)) + code.identifier +
                  std::string(22, ' ') + code.reference;
  EXPECT_EQ(r.size(), kPaymentRecordLength);
  return r;
}

// Three parcels with members, and one receipt each: 45.20 by default, 61.35, and 12.00 with pago
// 1.
class PaymentsFile : public testing::CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    for (const auto& [parcela, socio, nombre] :
         {std::tuple{"00012", "0001", "GARCIA LOPEZ JUAN"}, {"00013", "0002", "PEREZ RUIZ ANA"},
          {"00014", "0003", "SANZ GIL LUIS"}}) {
      append("PARCELAS", [&](store::WorkArea& p) {
        p.put("Numparcela", std::string(parcela));
        p.put("NumSocio", std::string(socio));
        p.put("Nombre", std::string(nombre));
      });
    }
    first = addReceipt({"00012", "0001", "GARCIA LOPEZ JUAN"});
    second = addReceipt({"00013", "0002", "PEREZ RUIZ ANA", 2, "", 61.35});
    third = addReceipt({"00014", "0003", "SANZ GIL LUIS", 1, "", 12.00});
  }

  // Rebuilds the bar code that the printed receipt carries, from the company's CIF and the
  // receipt's parcel, number, year, due date and total.
  ReceiptBarcode barcodeOf(uint32_t recno) {
    store::WorkArea& r = ws->area("RECIBOS");
    r.DBGOTO(recno);
    return receiptBarcode(ws->area("FRECU2").getText("CoCif"), r.getText("Numparcela"), r.getText("NumRecibo"),
                          r.getText("Ano"), r.getDate("FLimite"), r.getNumber("ITotalyR"));
  }
  store::Date paidOn(uint32_t recno) {
    ws->area("RECIBOS").DBGOTO(recno);
    return ws->area("RECIBOS").getDate("FPago");
  }
  // Writes the text as the chosen file, runs the processing with no pauses, and checks that the
  // file's bytes are left as written.
  PaymentsRun process(const std::string& text) {
    const std::filesystem::path file = dir / "PAGOS.TXE";
    std::ofstream(file, std::ios::binary) << text;
    PaymentsRun run = processPaymentsFile(port, *ws, file, testing::noWait);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the chosen file is never changed";
    return run;
  }
  std::vector<std::string> observations(const PaymentsRun& run) {
    std::vector<std::string> o;
    for (const PaymentResult& r : run.rows) o.push_back(r.observa);
    return o;
  }

  uint32_t first = 0, second = 0, third = 0;
};

TEST_F(PaymentsFile, BarcodesOfPrintedReceiptsPayExactlyThoseReceipts) {
  const ReceiptBarcode a = barcodeOf(first), b = barcodeOf(second), c = barcodeOf(third);
  ReceiptBarcode unknown = c;
  unknown.reference = "9999905201400";
  // Header and trailer lines as banks write them, around the records.
  const std::string text = "0270   cabecera del fichero\r\n" + paymentRecord(a) + "\r\n" + paymentRecord(b, "010414") +
                           "\r\n" + paymentRecord(c, "150314", "000000001199") + "\r\n" + paymentRecord(unknown) +
                           "\r\n8070   total\r\n";
  const PaymentsRun run = process(text);
  ASSERT_TRUE(run.done());
  // The run's issuer is the CIF G18412536 without its leading letter.
  EXPECT_EQ(run.issuer, "18412536");
  // Second is paid on its own date 010414, third's 11.99 differs from 12.00, and the unknown
  // reference leaves an empty observation.
  EXPECT_EQ(observations(run), (std::vector<std::string>{std::string(kPaidNow), std::string(kPaidNow),
                                                          std::string(kAmountsDiffer), ""}));
  EXPECT_EQ(paidOn(first), store::makeDate(2014, 3, 15));
  EXPECT_EQ(paidOn(second), store::makeDate(2014, 4, 1));
  EXPECT_TRUE(paidOn(third).empty()) << "11.99 paid for a receipt of 12.00";
  EXPECT_EQ(run.rows[0].numSocio, "0001");
  // A reference matching no receipt gets member 0000 and the kNoParcel name.
  EXPECT_EQ(run.rows[3].numSocio, "0000");
  EXPECT_EQ(output::RTRIM(run.rows[3].nombre), kNoParcel);

  // The results table in the data folder, one row per record in file order.
  ASSERT_TRUE(ws->DBUSEAREA(true, "HACIDIS.DBF", "RESULT", false, false, store::OpenIndex::kNone));
  store::WorkArea* open = &ws->area("RESULT");
  EXPECT_EQ(open->LASTREC(), 4u);
  open->DBGOTO(1);
  EXPECT_EQ(open->getText("EMISORA"), "18412536");
  EXPECT_EQ(open->getText("ENTIDAD"), "2100");
  EXPECT_EQ(open->getText("FECHAP"), "150314");
  // IMPORTE keeps the record's 12 raw digits; IMPORTET holds the same amount as a number, 45.20.
  EXPECT_EQ(open->getText("IMPORTE"), "000000004520");
  EXPECT_EQ(open->getDate("FECHAPT"), store::makeDate(2014, 3, 15));
  EXPECT_DOUBLE_EQ(open->getNumber("IMPORTET"), 45.20);
  EXPECT_DOUBLE_EQ(open->getNumber("IMPORTETA"), 45.20);
  // The reference splits into parcel 00012, receipt 05 and year 2014.
  EXPECT_EQ(open->getText("PARCELAT") + open->getText("MEST") + open->getText("ANOT"), "00012052014");
  open->DBGOTO(3);
  EXPECT_DOUBLE_EQ(open->getNumber("IMPORTET"), 11.99);
  EXPECT_DOUBLE_EQ(open->getNumber("IMPORTETA"), 0.0) << "nothing written";
  // Observations are stored in CP1252 and converted back to UTF-8 before comparing.
  EXPECT_EQ(output::RTRIM(output::utf8FromCp1252(open->getText("Observa"))), kAmountsDiffer);
  // The processed file's path is remembered in the configuration.
  EXPECT_EQ(output::RTRIM(ws->area("FRECU2").getText("RutaPagos")), (dir / "PAGOS.TXE").string());
  open->DBCLOSEAREA();

  // The same file again: every receipt paid before says when.
  const PaymentsRun again = process(text);
  EXPECT_EQ(again.rows[0].observa, std::string(kPaidBefore) + "15-03-2014");
  EXPECT_EQ(again.rows[1].observa, std::string(kPaidBefore) + "01-04-2014");
  EXPECT_EQ(paidOn(first), store::makeDate(2014, 3, 15));
}

TEST_F(PaymentsFile, BadRecordsPayNothingAndSayWhy) {
  const ReceiptBarcode a = barcodeOf(first);
  const std::string good = paymentRecord(a);
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> observa;
  };
  const std::vector<Case> cases = {
      {"registro truncado", good.substr(0, 80), {"No anotada. Registro incompleto."}},
      {"marca al final", good + "XX" + std::string(kPaymentMarker),
       {std::string(kPaidNow), "No anotada. Registro incompleto."}},
      {"basura entre registros", good + "#####basura" + good.substr(0, 60) + "\r\n" + good,
       {std::string(kPaidNow), "No anotada. Registro incompleto.", std::string(kPaidBefore) + "15-03-2014"}},
      {"fecha 000000", paymentRecord(a, "000000"), {"No anotada. Fecha de pago no válida."}},
      {"fecha 310214", paymentRecord(a, "310214"), {"No anotada. Fecha de pago no válida."}},
      {"importe de 12 cifras", paymentRecord(a, "150314", "999999999999"), {"No anotada. Importe demasiado grande."}},
      {"importe con blancos", paymentRecord(a, "150314", "  0000004520"), {"No anotada. Importe no válido."}},
      {"referencia corta", good.substr(0, 81) + "\r\n" + good.substr(0, 30),
       {"No anotada. Registro incompleto.", "No anotada. Registro incompleto."}},
      {"referencia con blancos", good.substr(0, 76) + "00012  2014  ", {"No anotada. Referencia no válida."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaymentsRun run = process(c.text);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(observations(run), c.observa);
    // When a case pays first, its date is cleared again, so the next case starts from an unpaid
    // receipt.
    const bool pays = c.observa.front() == kPaidNow;
    EXPECT_EQ(paidOn(first).empty(), !pays);
    if (pays) {
      ws->area("RECIBOS").DBGOTO(first);
      ASSERT_TRUE(ws->area("RECIBOS").RLOCK());
      ws->area("RECIBOS").put("FPago", store::Date{});
      ws->area("RECIBOS").DBRUNLOCK();
    }
  }
  EXPECT_TRUE(paidOn(second).empty());
}

TEST_F(PaymentsFile, AnotherCommunitysFileIsRefused) {
  ReceiptBarcode foreign = barcodeOf(first);
  foreign.issuer = "99999999";
  // Our issuer only inside an amount and a free part: not where records carry it.
  const std::string text = paymentRecord(foreign, "150314", "018412536000") + "18412536\r\n";
  const PaymentsRun run = process(text);
  EXPECT_EQ(run.outcome, PaymentsRun::Outcome::kForeign);
  EXPECT_TRUE(run.rows.empty());
  EXPECT_TRUE(paidOn(first).empty());
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text, kForeignPaymentsFile);

  // A blank tax identifier matches no file.
  setConfig([](store::WorkArea& f) { f.put("CoCif", std::string()); });
  const PaymentsRun blank = process(paymentRecord(barcodeOf(first)));
  EXPECT_EQ(blank.outcome, PaymentsRun::Outcome::kNoIssuer);
  EXPECT_TRUE(paidOn(first).empty());
}

TEST_F(PaymentsFile, ALockedReceiptKeepsItsEmptyDateAndTheRowSaysSo) {
  const std::string text = paymentRecord(barcodeOf(first));
  // A second workspace on the same directory holds the receipt's lock while the run tries to write
  // it.
  store::Workspace other(dir);
  store::ABREFI(other);
  other.area("RECIBOS").DBGOTO(first);
  ASSERT_TRUE(other.area("RECIBOS").RLOCK());
  const PaymentsRun run = process(text);
  other.area("RECIBOS").DBRUNLOCK();
  EXPECT_EQ(observations(run), (std::vector<std::string>{std::string(kReceiptLocked)}));
  EXPECT_TRUE(paidOn(first).empty());
}

// A canvas that keeps the texts drawn.
class TextCanvas : public output::PageCanvas {
 public:
  TextCanvas() : geometry_(output::sheetGeometry(2100, 2970, false, 600, 0)) {}
  const output::PageGeometry& geometry() const override { return geometry_; }
  void StartPage() override { ++pages; }
  void EndPage() override {}
  // Each text ends with a newline, so an expectation can pin a string to the end of its text, as
  // "importes\n" does.
  void Say(int, int, std::string_view text, const output::PrintFont*, int, int, int, int) override {
    said += std::string(text) + "\n";
  }
  void Line(int, int, int, int, const output::PrintPen*) override {}
  void Box(int, int, int, int, const output::PrintPen*) override {}
  void FillRect(const output::PixelRect&, const output::PrintBrush&) override {}
  void SayBitmap(int, int, std::string_view, int, int) override {}
  int pages = 0;
  std::string said;

 private:
  output::PageGeometry geometry_;
};

TEST_F(PaymentsFile, TheResultsReportListsEveryRowWithTheTotals) {
  const ReceiptBarcode a = barcodeOf(first), b = barcodeOf(second);
  // Second is paid 60.00 against 61.35, so only first is written.
  const PaymentsRun run = process(paymentRecord(a) + paymentRecord(b, "150314", "000000006000"));
  ASSERT_TRUE(run.done());
  TextCanvas job;
  ASSERT_TRUE(REPORTEPAGOS(job, port, *ws, "PAGOS.TXE", store::makeDate(2014, 3, 15), run.issuer, run.rows.size()));
  EXPECT_EQ(job.pages, 1);
  // 105.20 is the file's total, 45.20 + 60.00; 45.20 is what was written.
  for (const std::string expected :
       {"Fecha del fichero: 15-03-2014", "Listado de pagos del fichero PAGOS.TXE de la emisora 18412536 ( 2 recibos ) ",
        "00012/05/2014", "Fecha de pago anotada.", "No anotada. No coinciden los importes\n", "105.20", "45.20",
        "Página:   1"})
    EXPECT_NE(job.said.find(expected), std::string::npos) << expected << "\n" << job.said;
}

TEST_F(PaymentsFile, DeletingTheFileOnLeavingStoresTheChoice) {
  const std::filesystem::path file = dir / "PAGOS.TXE";
  std::ofstream(file) << "x";
  // Without deletion the file stays and BorraPago is stored as false. With deletion it is removed,
  // announced, and stored as true.
  EXPECT_TRUE(BORRAPAGO(port, *ws, false, file));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(ws->area("FRECU2").getLogical("BorraPago"));
  EXPECT_TRUE(BORRAPAGO(port, *ws, true, file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(ws->area("FRECU2").getLogical("BorraPago"));
  EXPECT_EQ(port.calls().back().text, "El fichero PAGOS.TXE ha sido borrado");
}

}  // namespace
}  // namespace canalix::collection
