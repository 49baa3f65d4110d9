// canalix-cli n19 and sepa over the demonstration community's last period,
// checked by an independent reader: the receipts are read with Python's
// dbfread and every debit record's IBAN is checked with the ISO 13616
// MOD 97-10 rule written afresh here.
#include <gtest/gtest.h>

#include <fstream>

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

class RemittanceVerbs : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::filesystem::create_directory(dir / "datos");
    const auto r = run(cli("demo " + (dir / "datos").string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ofstream(dir / "check.py") << kChecker;
  }
  std::string check(const std::string& file, bool paid) {
    return run("/usr/bin/python3 " + (dir / "check.py").string() + " " + (dir / "datos").string() + " " + file + " " +
               (paid ? "1" : "0"))
        .out;
  }
};

TEST_F(RemittanceVerbs, SepaOfTheLastPeriodTotalsItsDirectDebitReceipts) {
  for (const bool paid : {true, false}) {
    SCOPED_TRACE(paid);
    const std::string out = (dir / "remesa.q19").string();
    const auto r = run(cli("sepa " + (dir / "datos").string() + " --year 2013 --number 02 " + out + (paid ? " --pagados" : "")));
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::istringstream line(check(out, paid));
    long receipts = 0, cents = 0, debits = 0, total = 0, count = 0, records = 0, lines = 0;
    line >> receipts >> cents >> debits >> total >> count >> records >> lines;
    std::string bad;
    std::getline(line, bad);
    EXPECT_GT(receipts, 50);
    EXPECT_EQ(debits, receipts);
    EXPECT_EQ(total, cents);
    EXPECT_EQ(count, receipts);
    EXPECT_EQ(records, receipts + 5);
    EXPECT_EQ(lines, records);
    EXPECT_EQ(bad, "");
    EXPECT_EQ(std::filesystem::file_size(out), 602u * std::uintmax_t(records));
  }
}

TEST_F(RemittanceVerbs, Norma19OfTheLastPeriodAndTheVerbsRefusals) {
  const std::string out = (dir / "remesa.n19").string();
  auto r = run(cli("n19 " + (dir / "datos").string() + " --year 2013 --number 2 " + out + " --pagados"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string file = readFile(out);
  ASSERT_EQ(file.size() % 164, 1u);
  const size_t records = file.size() / 164;
  EXPECT_EQ(file.substr((records - 1) * 164, 4), "5980");
  EXPECT_EQ(std::stoul(file.substr((records - 1) * 164 + 114, 10)), records);
  EXPECT_EQ(file.back(), '\x1A');

  r = run(cli("n19 " + (dir / "datos").string() + " --year 2013 --number 07 " + out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no hay recibos con forma de pago adeudo en cuenta del periodo 07/2013"), std::string::npos);
  r = run(cli("sepa " + (dir / "datos").string() + " --year 2013 " + out));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("uso: canalix-cli sepa"), std::string::npos);
}

}  // namespace
}  // namespace canalix
