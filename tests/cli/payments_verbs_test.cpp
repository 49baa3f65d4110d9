// canalix-cli payments over the demonstration community: a bank file built
// from the bar codes of unpaid receipts, read back by Python's dbfread (the
// results table and the receipts), and claims written to a PDF read by
// pdftotext.
#include <gtest/gtest.h>

#include <fstream>

#include "cli_run.h"
#include "collection/receipt_form.h"
#include "output/text_format.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"
#include "store/table_orders.h"

namespace canalix {
namespace {

using testing::cli;
using testing::run;

// Prints each results row (ENTIDAD, FECHAPT, IMPORTET, IMPORTETA, reference,
// OBSERVA) and then the payment date of each receipt named by its reference.
constexpr const char* kReader = R"PY(
import sys, dbfread
rows = list(dbfread.DBF(sys.argv[1], encoding="cp1252"))
print(len(rows), [f.name for f in dbfread.DBF(sys.argv[1]).fields][:5])
for r in rows:
    print(r["ENTIDAD"], r["FECHAPT"], r["IMPORTET"], r["IMPORTETA"], r["PARCELAT"] + r["MEST"] + r["ANOT"], r["OBSERVA"].strip(), sep="|")
paid = {x["NUMPARCELA"] + x["NUMRECIBO"] + x["ANO"]: x["FPAGO"] for x in dbfread.DBF(sys.argv[2] + "/RECIBOS.DBF", encoding="cp1252")}
for r in rows:
    print(paid.get(r["PARCELAT"] + r["MEST"] + r["ANOT"]))
)PY";

// Each test gets a fresh copy of the demonstration community in dir/datos, made by the CLI's demo
// verb, and the dbfread reader script saved beside it as read.py.
class PaymentsVerbs : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    data = dir / "datos";
    std::filesystem::create_directory(data);
    const auto r = run(cli("demo " + data.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ofstream(dir / "read.py") << kReader;
  }
  std::filesystem::path data;
};

// Builds one CRLF-ended line of the bank file from a receipt's bar code: the issuer padded to 15
// characters, a 12-digit amount, the code's identifier and its reference. The fixed fields are
// read back by the test as entity 3058 and payment date 2014-05-20.
std::string record(const collection::ReceiptBarcode& code, const std::string& amount12) {
  return "6070   " + output::PADR(code.issuer, 15) + "30580100" + "200514" + amount12 + code.identifier +
         std::string(22, ' ') + code.reference + "\r\n";
}

TEST_F(PaymentsVerbs, BarcodesOfUnpaidReceiptsPayThemAndTheResultsReadBack) {
  std::vector<collection::ReceiptBarcode> codes;
  {
    // The scope closes the workspace before the CLI opens the same tables.
    store::Workspace ws(data);
    store::ABREFI(ws);
    store::WorkArea& r = ws.area("RECIBOS");
    const std::string cif = ws.area("FRECU2").getText("CoCif");
    // Takes the first three receipts, in record order, that have no payment date and a total above
    // 1, so that one cent less is still a positive amount.
    for (r.DBGOTOP(); !r.Eof() && codes.size() < 3; r.DBSKIP())
      if (r.getDate("FPago").empty() && r.getNumber("ITotalyR") > 1)
        codes.push_back(collection::receiptBarcode(cif, r.getText("Numparcela"), r.getText("NumRecibo"),
                                                   r.getText("Ano"), r.getDate("FLimite"), r.getNumber("ITotalyR")));
    ws.DBCLOSEALL();
  }
  ASSERT_EQ(codes.size(), 3u);
  // A copy of the first code whose reference starts with 99999, which the program reports as SOCIO
  // NO ENCONTRADO EN PARCELAS and does not pay.
  collection::ReceiptBarcode unknown = codes[0];
  unknown.reference = "99999" + unknown.reference.substr(5);
  // One cent less than the third receipt's amount, zero-padded to 12 digits: amount 0000004210
  // gives 000000004209, which triggers the amounts mismatch.
  const long long wrong = std::stoll(codes[2].amount) - 1;
  char wrongAmount[16];
  std::snprintf(wrongAmount, sizeof wrongAmount, "%012lld", wrong);
  const std::string file = (dir / "PAGOS.TXE").string();
  // Four full records, then a fifth line holding only the prefix and issuer, with no CRLF. The
  // program counts five receipts and reports the last as an incomplete record. The binary mode
  // keeps the CRLFs as written.
  std::ofstream(file, std::ios::binary) << record(codes[0], "00" + codes[0].amount)
                                        << record(codes[1], "00" + codes[1].amount) << record(codes[2], wrongAmount)
                                        << record(unknown, "00" + unknown.amount) << "6070   " << codes[0].issuer;

  const std::string out = (dir / "resultado.dbf").string();
  const auto r = run(cli("payments " + data.string() + " " + file + " --results " + out));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("(5 recibos)"), std::string::npos) << r.out;
  // Six lines in all: the count line plus one per receipt read.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
  EXPECT_NE(r.out.find("Fecha de pago anotada."), std::string::npos);
  EXPECT_NE(r.out.find("No anotada. No coinciden los importes."), std::string::npos);
  EXPECT_NE(r.out.find("SOCIO NO ENCONTRADO EN PARCELAS"), std::string::npos);

  const auto read = run("/usr/bin/python3 " + (dir / "read.py").string() + " " + out + " " + data.string());
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::istringstream lines(read.out);
  std::string line;
  std::getline(lines, line);
  // The first line gives the results table's row count and its first five field names.
  EXPECT_EQ(line, "5 ['EMISORA', 'ENTIDAD', 'SUCURSAL', 'FECHAP', 'IMPORTE']");
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  // Five results rows come first, then five payment-date lookups in the same order.
  ASSERT_EQ(rows.size(), 10u) << read.out;
  // Turns the code's ten-digit cents into the text Python prints for the float dbfread returns.
  // For example, 0000001250 gives 12.5, 0000001205 gives 12.05, and 0000001200 gives 12.0.
  auto euros = [](const std::string& tenDigits) {
    const long long c = std::stoll(tenDigits);
    return std::to_string(c / 100) + "." + std::to_string(c % 100 / 10) + (c % 10 ? std::to_string(c % 10) : "");
  };
  // The results table splits the reference into PARCELAT, MEST and ANOT, whose joined text is the
  // reference's first 11 characters.
  const std::string ref0 = codes[0].reference.substr(0, 11), ref2 = codes[2].reference.substr(0, 11);
  EXPECT_EQ(rows[0], "3058|2014-05-20|" + euros(codes[0].amount) + "|" + euros(codes[0].amount) + "|" + ref0 +
                         "|Fecha de pago anotada.");
  EXPECT_EQ(rows[2].substr(rows[2].rfind('|')), "|No anotada. No coinciden los importes.");
  // The unknown reference leaves OBSERVA blank in the table, although the console names it.
  EXPECT_EQ(rows[3].substr(rows[3].rfind('|')), "|");
  // The incomplete line yields a row with no entity, date, amounts or reference.
  EXPECT_EQ(rows[4], "|None|None|None||No anotada. Registro incompleto.");
  // Payment dates of the receipts: the two paid, the wrong amount not.
  EXPECT_EQ(rows[5], "2014-05-20");
  // Row 9, the incomplete line's lookup, is not checked.
  EXPECT_EQ(rows[6], "2014-05-20");
  EXPECT_EQ(rows[7], "None");
  // No receipt carries the 99999 reference, so the lookup finds nothing.
  EXPECT_EQ(rows[8], "None") << "unknown reference";

  // The bank file read again: each paid receipt says when it was paid.
  const auto again = run(cli("payments " + data.string() + " " + file));
  EXPECT_EQ(again.exitCode, 0);
  // On a second reading the date already stored is shown as DD-MM-YYYY.
  EXPECT_NE(again.out.find("Anotada anteriormente - 20-05-2014"), std::string::npos) << again.out;
}

TEST_F(PaymentsVerbs, RefusalsExitWithAnError) {
  const std::string file = (dir / "OTRA.TXE").string();
  // The issuer 99999999 does not match the community's, so the whole file is refused.
  std::ofstream(file) << "6070   99999999" << std::string(100, '0') << "\r\n";
  const auto foreign = run(cli("payments " + data.string() + " " + file));
  EXPECT_EQ(foreign.exitCode, 1);
  EXPECT_NE(foreign.err.find("no se corresponde con esta Comunidad"), std::string::npos) << foreign.err;
  // A missing bank-file argument and a file that does not exist both exit 1.
  EXPECT_EQ(run(cli("payments " + data.string())).exitCode, 1);
  EXPECT_EQ(run(cli("payments " + data.string() + " " + (dir / "NOHAY.TXE").string())).exitCode, 1);
}

TEST_F(PaymentsVerbs, ClaimsOfAYearGoToOnePdf) {
  const std::string pdf = (dir / "reclama.pdf").string();
  const auto r = run(cli("claims " + data.string() + " --year 2013 " + pdf));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("recibos pendientes de"), std::string::npos);
  const auto text = run("pdftotext -layout " + pdf + " -");
  EXPECT_NE(text.out.find("recibos pendientes de pago del socio"), std::string::npos);
  EXPECT_NE(text.out.find("Total.........."), std::string::npos);
  EXPECT_NE(text.out.find("Nombre Parcela"), std::string::npos);
  // A two-digit year is refused.
  EXPECT_EQ(run(cli("claims " + data.string() + " --year 13 " + pdf)).exitCode, 1);
}

}  // namespace
}  // namespace canalix
