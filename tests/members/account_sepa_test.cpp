// The SEPA data of an account without a window: the defaults of a record
// without them, the BIC from the bank code, a BIC that was not found never
// stored as one, the BIC check, the creditor data, and the save against a
// record held by another copy of the program.
#include "members/account_sepa.h"

#include <gtest/gtest.h>

#include "member_fixture.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

// Lock waits return at once, so a held record makes the save fail without delay.
const store::Sleeper kNoWait = [](std::chrono::milliseconds) {};
// Bank code 2100 matches the first BIC row that SetUp adds.
const std::string kAccount = "21000418450200051332";

class AccountSepaTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    // Two banks, 2100 and 0049, so the tests can tell lookups apart.
    addBic("2100", "CAIXESBBXXX");
    addBic("0049", "BSCHESMMXXX");
  }
  void addBic(const std::string& code, const std::string& bic) {
    store::WorkArea& b = ws->area("BIC");
    // The row is appended, its lock released and the table committed before any lookup reads it.
    ASSERT_TRUE(b.DBAPPEND());
    b.put("Codigo", code);
    b.put("Bic", bic);
    b.DBRUNLOCK();
    b.DBCOMMIT();
  }
  // Member "  12" with document 012345678Z and `more` put; SOCIOS stands on it.
  store::WorkArea& member12(const std::function<void(store::WorkArea&)>& more = {}) {
    addMember("  12", "PEREZ GARCIA JUAN", false, [&](store::WorkArea& s) {
      s.put("Nif", std::string("012345678Z"));
      s.put("Cuenta", kAccount);
      s.put("Pago", 2.0);
      if (more) more(s);
    });
    return ws->area("SOCIOS");
  }
};

TEST_F(AccountSepaTest, AMemberWithoutSepaDataGetsTheDefaults) {
  store::WorkArea& socios = member12();
  // A fixed 'today' is passed in, so the default mandate date can be checked exactly.
  const store::Date today = store::makeDate(2026, 12, 12);
  const SepaData d = sepaDataOf(*ws, socios, kAccount, today);
  EXPECT_EQ(d.iban, "ES91" + kAccount);
  EXPECT_EQ(d.bic, "CAIXESBBXXX");
  EXPECT_EQ(d.mandate, output::PADR("  12ADSEPA012345678Z", 35));
  EXPECT_EQ(d.date, today);
  EXPECT_EQ(d.sequence, "RCUR");
  EXPECT_EQ(socios.getText("NumSocio"), "  12") << "the member's record stays current";
}

TEST_F(AccountSepaTest, TheBicComesFromTheBankCodeOrIsNotFound) {
  struct Case {
    std::string account;
    std::string bic;
  };
  const std::vector<Case> cases = {
      {kAccount, "CAIXESBBXXX"},
      {"00490001500001234567", "BSCHESMMXXX"},
      {"99990001500001234567", "No encuentro"},  // no row for the bank
      {std::string(20, ' '), "No encuentro"},    // no account
  };
  for (const Case& c : cases) EXPECT_EQ(bicOfAccount(*ws, c.account), c.bic) << c.account;
}

TEST_F(AccountSepaTest, StoredValuesAreShownAsTheyAre) {
  const store::Date signed_ = store::makeDate(2020, 3, 1);
  store::WorkArea& socios = member12([&](store::WorkArea& s) {
    s.put("BICBanco", std::string("BSCHESMM"));
    s.put("RMandato", std::string("MANDATO-ANTIGUO"));
    s.put("FMandato", signed_);
    s.put("TAdeudo", std::string("FRST"));
  });
  const SepaData d = sepaDataOf(*ws, socios, kAccount, store::makeDate(2026, 12, 12));
  // Stored values come back as they are, padded to the field widths: 11 for the BIC and 35 for the
  // mandate. They are not replaced by defaults.
  EXPECT_EQ(d.bic, "BSCHESMM   ");
  EXPECT_EQ(d.mandate, output::PADR("MANDATO-ANTIGUO", 35));
  EXPECT_EQ(d.date, signed_);
  EXPECT_EQ(d.sequence, "FRST");
}

// "No encuentro" says the bank was not found: it is no BIC and must never
// reach the record (nor, from there, a remittance file).
TEST_F(AccountSepaTest, ABicNotFoundIsStoredAsBlanks) {
  // 'No encuentro' has 12 characters and the BIC field holds 11, so 'No encuentr' is what a cut
  // copy looks like. Capital letters and all blanks must also end up as blanks.
  const std::vector<std::string> notFound = {"No encuentro", "NO ENCUENTRO", "No encuentr", "           "};
  for (const std::string& bic : notFound) {
    SCOPED_TRACE(bic);
    // Each pass adds member '  12' again and builds the data for bank 9999, which has no BIC row.
    store::WorkArea& socios = member12();
    SepaData d = sepaDataOf(*ws, socios, "99990001500001234567", store::today());
    d.bic = bic;
    ASSERT_TRUE(saveSepaData(port, socios, d, kNoWait));
    auto r = reader("SOCIOS");
    r.area->DBGOTO(socios.RECNO());
    // Besides the blank BIC, the default RCUR and the built mandate reference are written.
    EXPECT_EQ(r.area->getText("BICBanco"), std::string(11, ' '));
    EXPECT_EQ(r.area->getText("TAdeudo"), "RCUR");
    EXPECT_EQ(r.area->getText("RMandato"), output::PADR("  12ADSEPA012345678Z", 35));
  }
  // One cut to the field by an older save is taken as none and looked up again.
  store::WorkArea& socios =
      member12([](store::WorkArea& s) { s.put("BICBanco", std::string("No encuentr")); });
  // For an account of bank 2100, the cut text is ignored and the BIC is found again.
  EXPECT_EQ(sepaDataOf(*ws, socios, kAccount, store::today()).bic, "CAIXESBBXXX");
}

TEST_F(AccountSepaTest, SavingWritesTheFourFields) {
  store::WorkArea& socios = member12();
  SepaData d = sepaDataOf(*ws, socios, kAccount, store::today());
  d.bic = "CAIXESBB";
  d.mandate = "REF-1";
  d.date = store::makeDate(2025, 1, 31);
  // The sequence is given as the combo box's full text; only its first four characters, OOFF,
  // reach the record.
  d.sequence = "OOFF-Adeudo operación pago único";
  ASSERT_TRUE(saveSepaData(port, socios, d, kNoWait));
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("  12"));
  EXPECT_EQ(r.area->getText("BICBanco"), "CAIXESBB   ");
  EXPECT_EQ(r.area->getText("RMandato"), output::PADR("REF-1", 35));
  EXPECT_EQ(r.area->getDate("FMandato"), store::makeDate(2025, 1, 31));
  EXPECT_EQ(r.area->getText("TAdeudo"), "OOFF");
  EXPECT_EQ(output::ALLTRIM(r.area->getText("Nombre")), "PEREZ GARCIA JUAN") << "nothing else changes";
}

TEST(SepaBic, OnlyEightOrElevenCharactersOrNone) {
  struct Case {
    const char* bic;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"No encuentro", true},
      {"NO ENCUENTRO", true},
      {"CAIXESBB   ", true},
      {"CAIXESBBXXX", true},
      {"CAIXES", false},
      {"CAIXESBBXX", false},
      {"C", false},
  };
  // Blank and not-found texts pass, and each failure carries the same message: the six-character,
  // ten-character and one-character values all fail.
  for (const Case& c : cases) {
    const Verdict v = checkBic(c.bic);
    EXPECT_EQ(v.ok, c.ok) << c.bic;
    if (!c.ok) {
      EXPECT_EQ(v.message, "El código BIC debe tener 8 u 11 caracteres.");
    }
  }
}

TEST_F(AccountSepaTest, TheCreditorDataOrWhatIsMissing) {
  setConfig([](store::WorkArea& f) { f.put("CoDomi", std::string("CALLE REAL 1")); });
  // The six creditor values come from the configuration; this test sets only the address and the
  // fixture supplies the rest.
  EXPECT_EQ(creditorFields(*ws), (std::array<std::string, 6>{"COMUNIDAD DE REGANTES DE PRUEBA", "B11111111",
                                                             "CALLE REAL 1", "18600", "MOTRIL", "GRANADA"}));
  // Emptying CoLoca, one of the six, turns the result into a two-line message followed by four
  // empty strings.
  setConfig([](store::WorkArea& f) { f.put("CoLoca", std::string("")); });
  EXPECT_EQ(creditorFields(*ws),
            (std::array<std::string, 6>{"Todos los datos del acreedor deben tener contenido",
                                        "Por favor, revise la pestaña SEPA de Datos más frecuentes", "", "",
                                        "", ""}));
}

TEST_F(AccountSepaTest, ARecordHeldByAnotherCopyIsNotWritten) {
  store::WorkArea& socios = member12();
  // A child process holds the lock on the member's record throughout the save.
  auto holder = recordHolder("SOCIOS", socios.RECNO());
  SepaData d = sepaDataOf(*ws, socios, kAccount, store::today());
  d.bic = "CAIXESBB";
  // With no wait allowed, the save fails at once.
  EXPECT_FALSE(saveSepaData(port, socios, d, kNoWait));
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  // The refusal sounds two tones, 400 then 200, and shows the lock message once as info.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text, ui::kLockMessage);
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("  12"));
  EXPECT_EQ(r.area->getText("BICBanco"), std::string(11, ' '));
}

}  // namespace
}  // namespace canalix::members
