// The printed receipt: the bar-code text and its check digits, what the form
// draws where for each kind of receipt, and the bar codes of a hundred
// receipts printed to PDF and read back by an independent reader (zbarimg).
#include "collection/receipt_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli_run.h"
#include "common/data_dir.h"
#include "common/placed_canvas.h"
#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"

namespace canalix::collection {
namespace {

TEST(ReceiptBarcode, TheCommunityB11111111Receipt00012Of05Of2014) {
  const ReceiptBarcode code =
      receiptBarcode("B11111111", "00012", "05", "2014", store::makeDate(2014, 3, 31), 45.20);
  EXPECT_EQ(code.issuer, "11111111");
  EXPECT_EQ(code.identifier, "310314");
  EXPECT_EQ(code.amount, "0000004520");
  EXPECT_EQ(code.reference, "0001205201404");
  EXPECT_EQ(code.text, "9050711111111500000120520140431031400000045200");
  EXPECT_EQ(code.text.size(), 46u);
}

// The check digits are 100 minus the first two decimals of sum / 97, and 100 is written 00. The
// first case is this community's sum: 11111111 + 500 + 12052014 + 310314 + 4520 = 23478459.
TEST(ReceiptBarcode, CheckDigitsFromTheSumOfTheValues) {
  struct Case {
    long long sum;
    const char* digits;
    const char* why;
  };
  const std::vector<Case> cases = {
      {23478459, "04", "S / 97 = 242045.9691: d = 96"},
      {0, "00", "no fraction: 100 is written 00"},
      {97 * 1234567, "00", "a multiple of 97"},
      {1, "99", "0.0103: d = 1"},
      {50, "49", "0.5155: d = 51"},
      {96, "02", "0.9897: d = 98"},
      {97 * 1000 + 10, "90", "0.1031: d = 10, the zero kept"},
      {97LL * 99999999999 + 95, "03", "a sum of eleven digits: 0.9794"},
  };
  // Each case gives its fraction and the two decimals taken from it.
  for (const Case& c : cases) EXPECT_EQ(referenceCheckDigits(c.sum), c.digits) << c.sum << ": " << c.why;
}

// leadingNumber reads digits from the start and stops at the first non-digit; a leading blank
// therefore yields 0, as does an empty string.
TEST(ReceiptBarcode, ValuesStopAtTheFirstCharacterThatIsNotADigit) {
  EXPECT_EQ(leadingNumber("12345678"), 12345678);
  EXPECT_EQ(leadingNumber("1234567Z"), 1234567);
  EXPECT_EQ(leadingNumber(" 123"), 0);
  EXPECT_EQ(leadingNumber(""), 0);
  // A community whose identifier is a NIF ends its issuer with a letter: the
  // letter stops that value, and the bar-code text goes to code set B.
  const ReceiptBarcode code =
      receiptBarcode("12345678Z", "00012", "05", "2014", store::makeDate(2014, 3, 31), 45.20);
  // The issuer is the last eight characters of the nine-character identifier, so the NIF's letter
  // stays at its end.
  EXPECT_EQ(code.issuer, "2345678Z");
  // The issuer's value stops at Z and gives 2345678; the other terms are the suffix 500, the
  // parcel, number and year 12052014, the date 310314 and the cents 4520.
  const long long sum = 2345678 + 500 + 12052014 + 310314 + 4520;
  EXPECT_EQ(code.reference, "00012052014" + referenceCheckDigits(sum));
}

TEST(ReceiptBarcode, AmountInCentsRoundedAndDueDateAsDayMonthYear) {
  // Checks the rounding of the amount and the day-month-year order of the due date in one receipt.
  const ReceiptBarcode code =
      receiptBarcode("B11111111", "00012", "05", "2014", store::makeDate(2015, 1, 2), 1234.005);
  // 1234.005 rounds up to 123401 cents; the due date 02-01-2015 becomes 020115.
  EXPECT_EQ(code.amount, "0000123401");
  EXPECT_EQ(code.identifier, "020115");
}

using FormCanvas = canalix::testing::PlacedCanvas;

// Fixture over a data directory whose configuration names the community and gives it the CIF
// B11111111, the source of issuer 11111111 in the bar codes below.
class ReceiptForm : public testing::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", std::string("C.R. DE PRUEBA"));
      f.put("CoCif", std::string("B11111111"));
    });
  }
  // A receipt of parcel 00012, 05/2014, unpaid, cash, 45.20, with `more` on top.
  uint32_t addReceipt(const std::function<void(store::WorkArea&)>& more = {}) {
    store::WorkArea& r = ws->area("RECIBOS");
    EXPECT_TRUE(r.DBAPPEND());
    r.put("Numparcela", std::string("00012"));
    r.put("NumRecibo", std::string("05"));
    r.put("Ano", std::string("2014"));
    r.put("NumSocio", std::string("  17"));
    r.put("Nombre", std::string("LOPEZ PEREZ, ANA"));
    r.put("Nomb", std::string("ANA"));
    r.put("Ape1", std::string("LOPEZ"));
    r.put("Ape2", std::string("PEREZ"));
    // Contador 2 is the layout with a meter; the no-meter test switches to 1.
    r.put("Contador", 2.0);
    // Pago 1 is payment at the counter, which prints the stub and bar code; Pago 2 is direct
    // debit.
    r.put("Pago", 1.0);
    r.put("FLimite", store::makeDate(2014, 3, 31));
    r.put("ITotal", 45.20);
    r.put("ITotalyR", 45.20);
    r.put("IManteni", 20.0);
    r.put("IConsumo", 0.0);
    r.put("IAdicio1", 25.20);
    r.put("Adicio1", std::string("Canon"));
    r.put("Meses", 3.0);
    r.put("Derechos", 100.0);
    r.put("CoEnti1", std::string("BANCO UNO"));
    r.put("CoCuen1", std::string("21000418450200051332"));
    // The caller's changes run after the defaults and before commit, so they override any field
    // set above.
    if (more) more(r);
    r.DBRUNLOCK();
    r.DBCOMMIT();
    // The area stays on the appended record, so its RECNO is the new receipt's number.
    return r.RECNO();
  }
  std::unique_ptr<FormCanvas> print(const std::vector<uint32_t>& records) {
    auto canvas = std::make_unique<FormCanvas>();
    // IMPRIMERECIBOS draws onto the recording canvas, which keeps each text with its position for
    // at() and saw().
    IMPRIMERECIBOS(*canvas, *ws, records);
    return canvas;
  }
};

TEST_F(ReceiptForm, PlainStubWithBarCodeLegendAndAmount) {
  const auto c = print({addReceipt()});
  EXPECT_EQ(c->pages, 1);
  // The legend sits 1.95 cm below the plain stub's bar code at 22.8 cm. It repeats the parts of
  // the bar-code text worked out in the first test.
  EXPECT_EQ(c->at(22.8 + 1.95, 2.2),
            "Emisora: 11111111     Sufijo: 500    Referencia: 0001205201404    Identificador: 310314");
  EXPECT_EQ(c->at(26.5, 6), "00012/05/2014");
  EXPECT_EQ(c->at(26.5, 10.5), "C.R. DE PRUEBA");
  // The member line uses the trimmed member number and Nomb, Ape1 and Ape2, not the Nombre field.
  EXPECT_EQ(c->at(27.1, 10.5), "17 - ANA LOPEZ PEREZ");
  // Amounts are printed right-aligned with a decimal comma.
  EXPECT_EQ(c->at(27.9, 19), "   45,20");
  EXPECT_TRUE(c->at(25.4, 0.1).starts_with("---------- Cortar por aquí y devolver sellado a la Comunidad  --"));
  EXPECT_TRUE(c->bitmaps.empty());
  EXPECT_EQ(c->at(19.5, 5.8), "Ventanilla o transferencia bancaria");
}

TEST_F(ReceiptForm, PaidReceiptCarriesTheStampAndBothPaymentDates) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("FPago", store::makeDate(2014, 3, 20));
    r.put("FPagoRe", store::makeDate(2014, 4, 2));
  })});
  ASSERT_EQ(c->bitmaps.size(), 1u);
  EXPECT_EQ(c->bitmaps[0].text, "PAGADO");
  EXPECT_EQ(c->at(28, 16), "20-03-2014");
  EXPECT_EQ(c->at(28.5, 16), "02-04-2014 Recargo");
  // A paid receipt gets the PAGADO bitmap and no bar-code legend.
  EXPECT_FALSE(c->saw("Emisora"));
}

TEST_F(ReceiptForm, PaidWithTheSurchargeOwedIsNotPaidOnTheForm) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("FPago", store::makeDate(2014, 3, 20));
    r.put("LRecargo", true);
  })});
  // A surcharge still owed overrides the payment date: no stamp, and the bar code is printed
  // again.
  EXPECT_TRUE(c->bitmaps.empty());
  EXPECT_TRUE(c->saw("Emisora: 11111111"));
}

TEST_F(ReceiptForm, DirectDebitHidesTheMiddleOfTheAccountAndHasNoStub) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("Pago", 2.0);
    r.put("Cuenta", std::string("21000418450200051332"));
    r.put("FCargo", store::makeDate(2014, 4, 5));
  })});
  // Only the first eight and last four digits of the account are shown.
  EXPECT_EQ(c->at(19.7, 5.8), "21000418********1332");
  EXPECT_EQ(c->at(25.9, 2), "Este recibo se cargará en la cuenta señalada el día 05-04-2014");
  EXPECT_FALSE(c->saw("Emisora"));
  EXPECT_FALSE(c->saw("21000418450200051332")) << "the account is never printed whole";
}

TEST_F(ReceiptForm, StubWithTwoSurchargeSteps) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("SinRConR", 3.0);
    r.put("PorRe1", 5.0);
    r.put("PorRe2", 10.0);
    r.put("FeRe1", store::makeDate(2014, 4, 1));
    r.put("FeRe2", store::makeDate(2014, 4, 30));
    r.put("FeRe3", store::makeDate(2014, 5, 1));
    r.put("ToRe1", 47.46);
    r.put("ToRe2", 49.72);
  })});
  EXPECT_TRUE(c->saw("Emisora: 11111111"));
  EXPECT_EQ(c->at(23.4 + 1.95, 2.2).substr(0, 18), "Emisora: 11111111 ");
  EXPECT_EQ(c->at(26.6, 6), "00012/05/2014");
  // The first step reads PorRe1 between FeRe1 and FeRe2; the last line starts from FeRe3, with
  // ToRe2 as its amount.
  EXPECT_EQ(c->at(27.25, 12.1), "Con el  5 % de recargo entre");
  EXPECT_EQ(c->at(27.6, 12.1), " el 01-04-2014 y el 30-04-2014");
  EXPECT_EQ(c->at(28.32, 12.1), "a partir del 01-05-2014");
  EXPECT_EQ(c->at(28.15, 18.5), "   49,72");
  EXPECT_EQ(c->at(21.0, 12.1), "a partir del 01-05-2014") << "the same schedule in the totals";
}

// Contador 1 means no meter. The parcel block moves up to 9.7 cm, the billing block is dropped,
// and the third additional concept is not printed even though it is non-zero.
TEST_F(ReceiptForm, WithoutMeterTheParcelBlockMovesDownAndOnlyThreeConceptsCount) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("Contador", 1.0);
    r.put("IAdicio3", 9.0);
    r.put("Adicio3", std::string("Reparto"));
  })});
  EXPECT_EQ(c->at(9.7, 2.2), "Datos de la parcela");
  EXPECT_EQ(c->at(10.6, 4.3), "00012");
  EXPECT_FALSE(c->saw("Datos de facturación"));
  EXPECT_EQ(c->at(15.4, 2.5), "Mantenimiento");
  EXPECT_EQ(c->at(15.9, 2.5), "Canon") << "the first additional concept";
  EXPECT_FALSE(c->saw("Reparto"));
}

// Consumption is zero here, so its line is skipped. Derechos of 9999 suppresses the rights line
// but still prints DerechosT.
TEST_F(ReceiptForm, AZeroConceptTakesNoLineAndRightsOf9999KeepOnlyTheirTotal) {
  const auto c = print({addReceipt([](store::WorkArea& r) {
    r.put("Derechos", 9999.0);
    r.put("DerechosT", 120.0);
  })});
  EXPECT_TRUE(c->at(15.4, 2.5).starts_with("Mantenimiento "));
  EXPECT_EQ(c->at(15.9, 2.5), "Canon") << "consumption is zero: the next concept moves up";
  EXPECT_FALSE(c->saw("Derechos de consumo en el periodo"));
  EXPECT_EQ(c->at(12.35, 8.1), "     120");
}

TEST_F(ReceiptForm, BanksAndSelectionOrder) {
  const uint32_t a = addReceipt();
  const uint32_t b = addReceipt([](store::WorkArea& r) {
    r.put("Numparcela", std::string("00007"));
    r.put("CoEnti2", std::string("BANCO DOS"));
    r.put("CoCuen2", std::string("30230100000000000001"));
  });
  // Records print in the order given, b before a. 999 lies past the end of the table and is
  // skipped, so there are two pages.
  const auto c = print({b, a, 999});
  EXPECT_EQ(c->pages, 2) << "a record number beyond the table is passed over";
  std::vector<std::string> numbers;
  for (const FormCanvas::Placed& t : c->said)
    if (t.row == c->Cmtr2Pix(2.1, 15).row && t.col == c->Cmtr2Pix(2.1, 15).col) numbers.push_back(t.text);
  EXPECT_EQ(numbers, (std::vector<std::string>{"00007/05/2014", "00012/05/2014"}));
  // The whole account from CoCuen1 is grouped as 4-4-2-10 digits.
  EXPECT_EQ(c->at(22.0, 5.8), "2100-0418-45-0200051332");
  EXPECT_EQ(c->at(21.6, 12.3), "BANCO DOS");
  // Printing restores the record the area stood on, here b, the last one appended.
  EXPECT_EQ(ws->area("RECIBOS").RECNO(), b) << "back on the receipt it stood on";
}

TEST_F(ReceiptForm, DocumentNames) {
  // \xD1 is Ñ in CP1252; the names below expect it in UTF-8.
  addReceipt([](store::WorkArea& r) { r.put("Nombre", std::string("MU\xD1OZ, JOSE")); });
  const store::WorkArea& r = ws->area("RECIBOS");
  // A count above one gives the period name; true uses dashes, false slashes and the long form.
  EXPECT_EQ(receiptsDocumentName(r, 3, true), "Varios recibos 05-2014");
  EXPECT_EQ(receiptsDocumentName(r, 3, false), "Varios recibos 05/2014");
  EXPECT_EQ(receiptsDocumentName(r, 1, true), "Rec.00012-05-2014-MUÑOZ, JOSE");
  EXPECT_EQ(receiptsDocumentName(r, 1, false), "Recibo 00012-05-2014 - MUÑOZ, JOSE");
}

// A hundred receipts of the demonstration community made payable at the bank
// counter, printed by canalix-cli print-receipts; the bar code of each page,
// rendered at 600 dpi, must read back as exactly the receipt's text.
TEST(ReceiptBarcodeReadBack, AHundredReceiptsDecodeWithZbarimg) {
  // The test is skipped unless both external tools are on the PATH.
  if (std::system("command -v zbarimg >/dev/null && command -v pdftoppm >/dev/null") != 0)
    GTEST_SKIP() << "zbarimg o pdftoppm no están instalados";
  char tmpl[] = "/tmp/canalix-barcodes-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl then holds the directory's path.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  // The CLI builds the demonstration community in the fresh directory.
  ASSERT_EQ(testing::run(testing::cli("demo " + dir.string())).exitCode, 0);
  std::vector<std::string> expected;
  {
    store::Workspace ws(dir);
    store::ABREFI(ws);
    const std::string coCif = config::configurationRecord(ws).getText("CoCif");
    const std::vector<uint32_t> records = receiptsOfPeriod(ws, "2013", "02");
    ASSERT_GE(records.size(), 100u);
    store::WorkArea& r = ws.area("RECIBOS");
    for (std::size_t i = 0; i < 100; ++i) {
      r.DBGOTO(records[i]);
      ASSERT_TRUE(r.RLOCK());
      // Clearing the payment date and the surcharge flag and setting Pago to 1 makes each receipt
      // unpaid and payable at the counter, so every page carries a bar code.
      r.put("FPago", store::Date{});
      r.put("LRecargo", false);
      r.put("Pago", 1.0);
      r.put("SinRConR", i % 2 == 0 ? 0.0 : 2.0);  // both stubs: bar code at 22.8 and at 23.4
      r.DBRUNLOCK();
      // The expected texts come from receiptBarcode on the same fields in record order; the
      // decoded lines must arrive in that order.
      expected.push_back(receiptBarcode(coCif, r.getText("Numparcela"), r.getText("NumRecibo"), r.getText("Ano"),
                                        r.getDate("FLimite"), r.getNumber("ITotalyR"))
                             .text);
    }
    // The rest of the period is taken out of the print by its year.
    for (std::size_t i = 100; i < records.size(); ++i) {
      r.DBGOTO(records[i]);
      ASSERT_TRUE(r.RLOCK());
      // Changing the year keeps these receipts out of the 2013 print, leaving exactly 100.
      r.put("Ano", std::string("1999"));
      r.DBRUNLOCK();
    }
    // Commit before the CLI opens the same tables in another process.
    r.DBCOMMIT();
  }
  const std::filesystem::path pdf = dir / "recibos.pdf";
  const testing::RunResult printed =
      testing::run(testing::cli("print-receipts " + dir.string() + " --year 2013 --number 02 " + pdf.string()));
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_NE(printed.out.find("100 recibos impresos"), std::string::npos);
  // The band from 22.5 to 26.5 cm of every page, where either stub's bar code lies.
  const std::string band = dir.string() + "/band";
  // At 600 dpi, y 5315 px is 22.5 cm (22.5 / 2.54 × 600), 945 px is 4 cm and 4960 px is the 21 cm
  // page width. One band image is written per page.
  ASSERT_EQ(std::system(("pdftoppm -r 600 -gray -x 0 -y 5315 -W 4960 -H 945 " + pdf.string() + " " + band).c_str()),
            0);
  // With --raw each bar code prints as a bare line. The band-*.pgm glob expands in page order.
  const testing::RunResult read = testing::run("zbarimg -q --raw " + dir.string() + "/band-*.pgm");
  std::vector<std::string> decoded;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) decoded.push_back(line);
  EXPECT_EQ(decoded, expected);
  // The first two pages (a plain stub and one with the surcharge schedule)
  // kept as pictures for a person to look at.
  if (const char* shots = std::getenv("CANALIX_SCREENSHOTS"))
    std::system(("pdftoppm -f 1 -l 2 -r 80 -png " + pdf.string() + " " + shots + "/recibo").c_str());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace canalix::collection
