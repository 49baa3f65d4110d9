// canalix-cli n19 and sepa over the demonstration community's last period,
// checked by an independent reader: the receipts are read with Python's
// dbfread and every debit record's IBAN is checked with the ISO 13616
// MOD 97-10 rule written afresh here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cli_run.h"
#include "store/store_fixture.h"

namespace canalix {
namespace {

using testing::cli;
using testing::readFile;
using testing::run;

// Reads RECIBOS of DIR and the SEPA file; prints the direct-debit receipts'
// count and cents (paid ones too, or only the unpaid) and then one word per
// check that fails.
constexpr const char* kChecker = R"PY(
import sys, dbfread
d, path, paid = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
rows = [r for r in dbfread.DBF(d + "/RECIBOS.DBF", encoding="cp1252")
        if r["ANO"] == "2013" and r["NUMRECIBO"] == "02" and int(r["PAGO"]) == 2 and r["CUENTA"].strip()
        and (paid or r["FPAGO"] is None)]
cents = sum(round(r["ITOTALYR"] * 100) for r in rows)
data = open(path, "rb").read()
recs = data.split(b"\r\n")
assert recs[-1] == b"", "final"
recs = recs[:-1]
bad = []
if any(len(r) != 600 for r in recs): bad.append("longitud")
debits = [r.decode("cp1252") for r in recs if r[:2] == b"03"]
for r in debits:
    iban = r[403:437].strip()
    n = int("".join(str(int(c, 36)) for c in iban[4:] + iban[:4]))
    if len(iban) != 24 or not iban.startswith("ES") or n % 97 != 1: bad.append("iban:" + iban)
    if not r[45:80].strip(): bad.append("mandato")
    bic = r[107:118]
    if len(bic.strip()) not in (8, 11) or not bic.strip().isalnum(): bad.append("bic:" + bic)
print(len(rows), cents, len(debits), int(recs[-1][2:19]), int(recs[-1][19:27]), int(recs[-1][27:37]), len(recs), *bad)
)PY";

// Each test gets a fresh demonstration community in dir/datos and the independent checker script
// saved as check.py.
class RemittanceVerbs : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::filesystem::create_directory(dir / "datos");
    const auto r = run(cli("demo " + (dir / "datos").string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ofstream(dir / "check.py") << kChecker;
  }
  // Returns only the checker's standard output. If the script fails, that output is empty, the
  // parsed numbers stay 0 and the expectations below fail. The paid flag must match the --pagados
  // option given to sepa, so that both select the same receipts.
  std::string check(const std::string& file, bool paid) {
    return run("/usr/bin/python3 " + (dir / "check.py").string() + " " + (dir / "datos").string() + " " + file + " " +
               (paid ? "1" : "0"))
        .out;
  }
};

TEST_F(RemittanceVerbs, SepaOfTheLastPeriodTotalsItsDirectDebitReceipts) {
  // Runs once with paid receipts included and once without; the same output file is overwritten
  // each time.
  for (const bool paid : {true, false}) {
    SCOPED_TRACE(paid);
    const std::string out = (dir / "remesa.q19").string();
    const auto r = run(cli("sepa " + (dir / "datos").string() + " --year 2013 --number 02 " + out + (paid ? " --pagados" : "")));
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::istringstream line(check(out, paid));
    // These are read in the order the checker prints them: selected receipts, their cents, debit
    // records, the last record's total, its count and its record figure, and finally the number of
    // CRLF-ended records in the file.
    long receipts = 0, cents = 0, debits = 0, total = 0, count = 0, records = 0, lines = 0;
    line >> receipts >> cents >> debits >> total >> count >> records >> lines;
    std::string bad;
    // Whatever is left of the line holds the names of failed checks. It reads empty only when the
    // checker printed nothing after the seven numbers.
    std::getline(line, bad);
    EXPECT_GT(receipts, 50);
    EXPECT_EQ(debits, receipts);
    EXPECT_EQ(total, cents);
    EXPECT_EQ(count, receipts);
    // The final record counts every record of the file: one debit per receipt plus five others.
    EXPECT_EQ(records, receipts + 5);
    EXPECT_EQ(lines, records);
    EXPECT_EQ(bad, "");
    // Each record is 600 bytes plus its CRLF, and the checker already asserted that nothing
    // follows the last CRLF.
    EXPECT_EQ(std::filesystem::file_size(out), 602u * std::uintmax_t(records));
  }
}

TEST_F(RemittanceVerbs, Norma19OfTheLastPeriodAndTheVerbsRefusals) {
  const std::string out = (dir / "remesa.n19").string();
  const std::string pdf = (dir / "listado.pdf").string();
  // The period number is given as 2 here and 02 to sepa; both are expected to select period
  // 02/2013.
  auto r = run(cli("n19 " + (dir / "datos").string() + " --year 2013 --number 2 " + out + " --pagados --listado " + pdf));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The listing printed through the report engine, read back by pdftotext.
  const std::string listing = run("pdftotext -layout " + pdf + " -").out;
  EXPECT_NE(listing.find("Listado de la remesa remesa.n19"), std::string::npos) << listing.substr(0, 400);
  EXPECT_NE(listing.find("Importe total :"), std::string::npos);
  // With --pagados, paid receipts are included, so none is listed as left out for being paid.
  EXPECT_EQ(listing.find("No incluido - Recibo ya pagado"), std::string::npos);
  const std::string file = readFile(out);
  // Records are 164 bytes each, and one extra byte, the final 0x1A, leaves a remainder of 1.
  ASSERT_EQ(file.size() % 164, 1u);
  const size_t records = file.size() / 164;
  EXPECT_EQ(file.substr((records - 1) * 164, 4), "5980");
  // The last record carries, at offset 114, a ten-digit count equal to every record in the file,
  // itself included.
  EXPECT_EQ(std::stoul(file.substr((records - 1) * 164 + 114, 10)), records);
  EXPECT_EQ(file.back(), '\x1A');

  // Period 07/2013 has no direct-debit receipts, so n19 refuses it and names the period.
  r = run(cli("n19 " + (dir / "datos").string() + " --year 2013 --number 07 " + out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no hay recibos con forma de pago adeudo en cuenta del periodo 07/2013"), std::string::npos);
  // sepa without --number prints its usage and exits 1.
  r = run(cli("sepa " + (dir / "datos").string() + " --year 2013 " + out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("uso: canalix-cli sepa"), std::string::npos);
}

// From the XML remittance of DIR's last period, a pain.002 rejecting three
// receipts that were paid; prints their parcels.
constexpr const char* kReturnsMaker = R"PY(
import sys, dbfread, xml.etree.ElementTree as E
d, xml, out = sys.argv[1], sys.argv[2], sys.argv[3]
ns = {"p": "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02"}
doc = E.parse(xml).getroot()
txs = {t.find("p:PmtId/p:EndToEndId", ns).text: t for t in doc.iter("{%s}DrctDbtTxInf" % ns["p"])}
cid = doc.find(".//p:CdtrSchmeId//p:Othr/p:Id", ns).text
paid = [r for r in dbfread.DBF(d + "/RECIBOS.DBF", encoding="cp1252")
        if r["ANO"] == "2013" and r["NUMRECIBO"] == "02" and int(r["PAGO"]) == 2 and r["FPAGO"] is not None]
picked = []
for r in paid:
    e2e = (r["NUMPARCELA"] + "/" + r["NUMRECIBO"] + "/" + r["ANO"] + "-" + r["NIF"]).strip()
    if e2e in txs and len(picked) < 3: picked.append((r, txs[e2e], e2e))
body = "".join(
    "<TxInfAndSts><OrgnlEndToEndId>%s</OrgnlEndToEndId><TxSts>RJCT</TxSts><StsRsnInf><Rsn><Cd>%s</Cd></Rsn></StsRsnInf>"
    "<OrgnlTxRef><Amt><InstdAmt Ccy='EUR'>%s</InstdAmt></Amt><CdtrSchmeId><Id><PrvtId><Othr><Id>%s</Id></Othr></PrvtId></Id>"
    "</CdtrSchmeId></OrgnlTxRef></TxInfAndSts>" % (e, c, t.find("p:InstdAmt", ns).text, cid)
    for (r, t, e), c in zip(picked, ["AM04", "AC04", "MD06"]))
open(out, "w").write("<?xml version='1.0' encoding='UTF-8'?><Document xmlns='urn:iso:std:iso:20022:tech:xsd:pain.002.001.03'>"
    "<CstmrPmtStsRpt><GrpHdr><MsgId>B</MsgId><CreDtTm>2014-03-10T10:00:00</CreDtTm></GrpHdr><OrgnlPmtInfAndSts>"
    + body + "</OrgnlPmtInfAndSts></CstmrPmtStsRpt></Document>")
print(" ".join(r["NUMPARCELA"] for r, t, e in picked))
)PY";

// The number of receipts of period 02/2013 with no payment date, and the
// returns kept, in the order they were taken.
constexpr const char* kReturnsChecker = R"PY(
import sys, dbfread
d = sys.argv[1]
unpaid = set(r["NUMPARCELA"] for r in dbfread.DBF(d + "/RECIBOS.DBF", encoding="cp1252")
             if r["ANO"] == "2013" and r["NUMRECIBO"] == "02" and r["FPAGO"] is None)
kept = [(r["NUMPARCELA"], r["MOTIVO"]) for r in dbfread.DBF(d + "/DEVOLUCI.DBF", encoding="cp1252")]
print(len(unpaid), " ".join(p + ":" + m for p, m in kept))
)PY";

TEST_F(RemittanceVerbs, SepaXmlValidatesAndItsReturnsAreTakenOnce) {
  const std::string data = (dir / "datos").string();
  const std::string xml = (dir / "remesa.xml").string();
  auto r = run(cli("sepa " + data + " --year 2013 --number 02 " + xml + " --pagados --xml"));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  // The remittance must pass xmllint against the pain.008.001.02 schema kept with the tests.
  const std::string schema = std::string(CANALIX_SOURCE_DIR) + "/tests/collection/fixtures/pain.008.001.02.xsd";
  EXPECT_EQ(run("xmllint --noout --schema " + schema + " " + xml).exitCode, 0);

  std::ofstream(dir / "make.py") << kReturnsMaker;
  std::ofstream(dir / "kept.py") << kReturnsChecker;
  const std::string returns = (dir / "devol.xml").string();
  // The maker rejects up to three paid receipts found in the XML and prints their parcels in the
  // order it gives them the reason codes AM04, AC04 and MD06.
  std::istringstream picked(run("/usr/bin/python3 " + (dir / "make.py").string() + " " + data + " " + xml + " " + returns).out);
  std::vector<std::string> parcels{std::istream_iterator<std::string>(picked), {}};
  ASSERT_EQ(parcels.size(), 3u);
  // Reruns the checker on every call, so each comparison reads the tables as they are at that
  // moment.
  const auto kept = [&] { return run("/usr/bin/python3 " + (dir / "kept.py").string() + " " + data).out; };
  std::istringstream before(kept());
  long unpaidBefore = 0;
  before >> unpaidBefore;

  r = run(cli("returns " + data + " " + returns));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("(pain.002)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 devoluciones, 3 anotadas"), std::string::npos) << r.out;
  // Each rejected receipt was paid and should lose its payment date, so the unpaid count rises by
  // three. DEVOLUCI should then hold the three returns in order, each with its reason code.
  const std::string expected = std::to_string(unpaidBefore + 3) + " " + parcels[0] + ":AM04 " + parcels[1] + ":AC04 " +
                               parcels[2] + ":MD06\n";
  EXPECT_EQ(kept(), std::to_string(unpaidBefore + 3) + " " + parcels[0] + ":AM04 " + parcels[1] + ":AC04 " +
                        parcels[2] + ":MD06\n");
  // Read again: nothing changes.
  r = run(cli("returns " + data + " " + returns));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("3 devoluciones, 0 anotadas"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Devolución anotada anteriormente"), std::string::npos) << r.out;
  EXPECT_EQ(kept(), expected);

  // A file refused as a whole, and one that does not exist: exit 1 with the reason.
  r = run(cli("returns " + data + " " + xml));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("El XML no es un informe de estado de adeudos (pain.002)"), std::string::npos) << r.err;
  r = run(cli("returns " + data + " " + (dir / "no-existe.xml").string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no existe el fichero de devoluciones"), std::string::npos) << r.err;
  // Neither refusal changed the stored returns or payment dates.
  EXPECT_EQ(kept(), expected);
}

}  // namespace
}  // namespace canalix
