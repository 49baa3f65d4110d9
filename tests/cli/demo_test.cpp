// canalix-cli demo on a fresh directory, read back as the program would read
// it: the members' documents and accounts pass the program's own checks, the
// parcels have unique numbers and existing holders, the indexes are sound,
// and the same community comes out every time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "cli_run.h"
#include "members/bank_codes.h"
#include "members/identifiers.h"
#include "output/text_format.h"
#include "store/julian.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"

namespace canalix {
namespace {

using testing::cli;
using testing::run;

// SetUp runs demo into the fresh scratch directory for every test and opens the three tables the
// tests read.
class DemoTest : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    const auto r = run(cli("demo " + dir.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The summary must report 300 members; the first test then counts them one by one.
    ASSERT_NE(r.out.find("300 socios"), std::string::npos) << r.out;
    ws = std::make_unique<store::Workspace>(dir);
    for (const char* table : {"SOCIOS", "PARCELAS", "FRECU2"})
      ASSERT_TRUE(ws->DBUSEAREA(true, std::string(table) + ".DBF", table, true, true)) << table;
  }
  // The workspace is closed before the scratch directory is removed, so no table is still open
  // when its files go.
  void TearDown() override {
    ws.reset();
    ScratchDir::TearDown();
  }
  std::unique_ptr<store::Workspace> ws;
};

bool allDigits(std::string_view s) {
  // Empty text does not count as all digits, so a blank Numparcela fails.
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The published CIF rule: the digits in odd places doubled and their digits
// added, those in even places added; the control is ten minus the last digit
// of the sum, written as a letter (J=0, A=1...) for N, P, Q, R, S and W.
bool cifValid(std::string_view cif) {
  // Needs nine characters with digits in places 1 to 7. The first character only decides whether
  // the control is a letter or a digit, and the last one is compared with that control.
  if (cif.size() != 9 || !allDigits(cif.substr(1, 7))) return false;
  int sum = 0;
  for (int i = 1; i <= 7; ++i) {
    const int d = cif[size_t(i)] - '0';
    // Worked example for A1234567: the odd places 1, 3, 5 and 7 give 2, 6, 1+0 and 1+4, and the
    // even places add 2, 4 and 6, so the sum is 26.
    sum += i % 2 == 1 ? (2 * d) / 10 + (2 * d) % 10 : d;
  }
  // A sum of 26 gives (10 - 6) % 10 = 4. A sum ending in 0 gives 10 % 10 = 0, never 10.
  const int control = (10 - sum % 10) % 10;
  const bool letter = std::string_view("NPQRSW").find(cif[0]) != std::string_view::npos;
  // So A12345674 passes, while with P in front the control is JABCDEFGHI[4], D, giving P1234567D.
  return cif[8] == (letter ? "JABCDEFGHI"[control] : char('0' + control));
}

TEST_F(DemoTest, MembersHaveValidDocumentsAndAccounts) {
  store::WorkArea& s = ws->area("SOCIOS");
  std::set<std::string> numbers, documents;
  std::map<std::string, int> sexes;
  std::map<int, int> payments;
  int accounts = 0;
  for (s.DBGOTOP(); !s.Eof(); s.DBSKIP()) {
    const std::string number = s.getText("NumSocio");
    SCOPED_TRACE(number);
    // set::insert returns false on a repeat, so each member number and each document must occur
    // only once.
    EXPECT_TRUE(numbers.insert(number).second);
    const std::string nif = output::ALLTRIM(s.getText("Nif"));
    EXPECT_TRUE(documents.insert(nif).second) << nif;
    const std::string sexo = s.getText("Sexo");
    ++sexes[sexo];
    const int is = int(s.getNumber("IS"));
    // Sexo E marks a company, which must have a CIF, Razon copied into Nombre and no first
    // surname.
    if (sexo == "E") {
      EXPECT_EQ(is, members::kCif);
      EXPECT_TRUE(cifValid(nif)) << nif;
      EXPECT_EQ(s.getText("Nombre"), s.getText("Razon"));
      EXPECT_TRUE(output::ALLTRIM(s.getText("Ape1")).empty());
    } else {
      EXPECT_EQ(is, members::kNif);
      // Persons are checked with the program's own document check rather than a rule written in
      // the test.
      const members::Verdict v = members::checkDocument(s.getText("Nif"), is, true);
      EXPECT_TRUE(v.ok) << nif << ": " << v.message;
      EXPECT_EQ(output::ALLTRIM(s.getText("Nombre")), output::ALLTRIM(s.getText("Ape1")) + " " +
                                                          output::ALLTRIM(s.getText("Ape2")) + " " +
                                                          output::ALLTRIM(s.getText("Nomb")));
      // The literal is split after \xf1 so the a that follows stays its own character instead of
      // joining the hex escape.
      EXPECT_EQ(output::ALLTRIM(s.getText("Tratami")), sexo == "H" ? "Sr. Don"
                                                                   : "Sra. Do\xf1"
                                                                     "a");
    }
    const int pago = int(s.getNumber("Pago"));
    ++payments[pago];
    const std::string cuenta = s.getText("Cuenta");
    const members::Verdict account = members::checkAccount(cuenta, pago);
    EXPECT_TRUE(account.ok) << cuenta << ": " << account.message;
    if (!output::ALLTRIM(cuenta).empty()) ++accounts;
    // Provincia is compared padded to 15 characters, as getText returns it.
    EXPECT_EQ(s.getText("Provincia"), output::PADR("GRANADA", 15));
    EXPECT_EQ(s.getText("Cpostal").substr(0, 2), "18");
  }
  EXPECT_EQ(numbers.size(), 300u);
  // Member numbers are right-aligned in four characters, so the first and last are "   1" and "
  // 300".
  EXPECT_TRUE(numbers.count("   1") && numbers.count(" 300"));
  // Persons of both sexes and a few companies; most pay by direct debit.
  EXPECT_GT(sexes["H"], 60);
  EXPECT_GT(sexes["M"], 60);
  EXPECT_GT(sexes["E"], 3);
  EXPECT_LT(sexes["E"], 30);
  EXPECT_GT(payments[2], 150);
  EXPECT_GT(payments[1], 0);
  EXPECT_GT(payments[3], 0);
  // Non-blank accounts must outnumber members with payment method 2, so some members with another
  // payment method also keep an account.
  EXPECT_GT(accounts, payments[2]);
}

TEST_F(DemoTest, ParcelsHaveUniqueNumbersExistingHoldersAndSoundReadings) {
  std::map<std::string, std::string> names;  // member number -> Nombre
  std::map<std::string, double> surfaces;
  store::WorkArea& s = ws->area("SOCIOS");
  for (s.DBGOTOP(); !s.Eof(); s.DBSKIP()) {
    // Filled first so each parcel's holder can be looked up. Nombre and Superficie are kept per
    // member number.
    names[s.getText("NumSocio")] = s.getText("Nombre");
    surfaces[s.getText("NumSocio")] = s.getNumber("Superficie");
  }
  store::WorkArea& p = ws->area("PARCELAS");
  std::set<std::string> numbers;
  std::map<std::string, int> perMember;
  std::map<std::string, double> held;
  for (p.DBGOTOP(); !p.Eof(); p.DBSKIP()) {
    const std::string number = p.getText("Numparcela");
    SCOPED_TRACE(number);
    EXPECT_TRUE(allDigits(number));
    EXPECT_TRUE(numbers.insert(number).second);
    const std::string holder = p.getText("NumSocio");
    // ASSERT stops at the first parcel whose holder is not a member, before names[holder] would
    // insert an empty entry.
    ASSERT_TRUE(names.count(holder)) << holder;
    EXPECT_EQ(p.getText("Nombre"), names[holder]);
    ++perMember[holder];
    held[holder] += p.getNumber("Superficie");
    EXPECT_GT(p.getNumber("Superficie"), 0);
    EXPECT_EQ(p.getDate("ActFecha"), store::makeDate(2014, 6, 30));
    EXPECT_EQ(p.getDate("AntFecha"), store::makeDate(2014, 3, 31));
    // Consumption is the current minus the previous meter reading and must not be negative.
    EXPECT_EQ(p.getNumber("Consumo"), p.getNumber("ActMetros") - p.getNumber("AntMetros"));
    EXPECT_GE(p.getNumber("Consumo"), 0);
    // Every parcel account is checked with payment method 1.
    EXPECT_TRUE(members::checkAccount(p.getText("Cuenta"), 1).ok);
    // The province and locality codes, joined, must read 18140.
    EXPECT_EQ(p.getText("ProvinciaC") + p.getText("LocalidadC"), "18140");
  }
  EXPECT_GT(numbers.size(), 450u);
  // Every holder was asserted to be in names, so equal sizes mean no member is left without a
  // parcel.
  EXPECT_EQ(perMember.size(), names.size());  // every member holds a parcel
  for (const auto& [member, count] : perMember) {
    EXPECT_GE(count, 1) << member;
    EXPECT_LE(count, 4) << member;
    // Votes and surface were derived from the parcels.
    EXPECT_NEAR(surfaces[member], held[member], 0.005) << member;
  }
}

// FRECU2 holds the configuration in record 1. Its two reading dates are the same ActFecha and
// AntFecha every parcel carries.
TEST_F(DemoTest, ConfigurationHoldsTheCommunityTariffAndReadingDates) {
  store::WorkArea& f = ws->area("FRECU2");
  f.DBGOTO(1);
  EXPECT_FALSE(output::ALLTRIM(f.getText("CoNombre")).empty());
  EXPECT_TRUE(cifValid(f.getText("CoCif")));
  EXPECT_TRUE(members::checkAccount(f.getText("CoCuen1"), 2).ok);
  EXPECT_EQ(f.getNumber("Contador"), 2);
  EXPECT_EQ(f.getNumber("Meses"), 3);
  EXPECT_GT(f.getNumber("PrecioC"), 0);
  EXPECT_EQ(f.getDate("FechaLec1"), store::makeDate(2014, 6, 30));
  EXPECT_EQ(f.getDate("FechaLec2"), store::makeDate(2014, 3, 31));
}

TEST_F(DemoTest, IndexesAreSoundAndTheCommunityIsAlwaysTheSame) {
  for (const char* table : {"SOCIOS", "PARCELAS"}) {
    const auto r = run(cli("check " + dir.string() + " " + table));
    EXPECT_EQ(r.exitCode, 0) << table << r.out << r.err;
  }
  // mkdtemp replaces the X's in place with a unique name, creates the directory and returns null
  // on failure.
  char tmpl[] = "/tmp/canalix-demo-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path other = tmpl;
  // A second demo in another directory must dump identically, table by table, so the generated
  // community does not vary between runs.
  ASSERT_EQ(run(cli("demo " + other.string())).exitCode, 0);
  for (const char* table : {"SOCIOS", "PARCELAS", "FRECU2"}) {
    const auto a = run(cli("dump " + dir.string() + " " + table));
    const auto b = run(cli("dump " + other.string() + " " + table));
    EXPECT_EQ(a.out, b.out) << table;
  }
  std::filesystem::remove_all(other);
}

TEST_F(DemoTest, RefusesADirectoryThatHoldsMembers) {
  // Closes the tables SetUp opened before demo runs again in the same directory.
  ws.reset();
  const auto before = files();
  const auto r = run(cli("demo " + dir.string()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ya tiene socios o parcelas"), std::string::npos) << r.err;
  // The refused run leaves the directory's file listing as it was.
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace canalix
