/*
 * Checks the members listings and the address pages by printing them into a PDF in the scratch
 * directory and reading the pages back as text. SetUp fills the configuration record with the
 * community's details and adds three members, then leaves SOCIOS in its NOMBRE order at the top.
 * Each test takes its options from readListingOptions with a fixed date and passes the chosen
 * record numbers. Afterwards some tests read the Marca flags through a separate read-only
 * workspace, so they see only what was committed.
 */
#include "members/member_listings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "common/lock_refusal.h"
#include "members/member_fixture.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "output/print_job_qt.h"
#include "output_qt/pdf_tools.h"

namespace canalix::members {
namespace {

using output::testing::pdfPages;

// A sleeper that returns at once, handed to printMemberListing so that any wait it makes through
// the sleeper costs no time here.
const store::Sleeper kNoWait = [](std::chrono::milliseconds) {};

class MemberListingsTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", output::cp1252FromUtf8("COMUNIDAD DE REGANTES LA ACEQUIA"));
      f.put("CoDomi", std::string("PLAZA MAYOR, 1"));
      f.put("CoCpostal", std::string("18600"));
      f.put("CoLoca", std::string("MOTRIL"));
      f.put("CoProvin", std::string("GRANADA"));
      f.put("CoTele", std::string(""));
      f.put("CoMail", std::string("riego@acequia.es"));
    });
    // Ana carries every personal field: Sexo M with given name and surnames, Pago 2 with an
    // account. The company has Sexo E with Razon and Pago 3. The third member keeps the fixture's
    // Pago 1. The votes are text fields padded to three characters.
    ana = addMember("   1", "RUIZ PEREZ ANA", false, [](store::WorkArea& s) {
      s.put("Votos", std::string("  3"));
      s.put("Superficie", 10.5);
      s.put("Sexo", std::string("M"));
      s.put("Tratami", output::cp1252FromUtf8("Sra. Doña"));
      s.put("Nomb", std::string("ANA"));
      s.put("Ape1", std::string("RUIZ"));
      s.put("Ape2", std::string("PEREZ"));
      s.put("Domicilio", std::string("C/ REAL, 5"));
      s.put("Cpostal", std::string("18610"));
      s.put("Localidad", std::string("LOBRES"));
      s.put("Provincia", std::string("GRANADA"));
      s.put("Nif", std::string("012345678Z"));
      s.put("Telefono1", std::string("958111222"));
      s.put("Pago", 2.0);
      s.put("Cuenta", std::string("21000418450200051332"));
    });
    // The name holds an accented letter, &, < and >, stored as CP1252. The tests look for it
    // unchanged in the UTF-8 PDF text.
    company = addMember("   2", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>"), false, [](store::WorkArea& s) {
      s.put("Votos", std::string(" 12"));
      s.put("Superficie", 2.25);
      s.put("Sexo", std::string("E"));
      s.put("Razon", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>"));
      s.put("Domicilio", std::string("POL. IND. 7"));
      s.put("Cpostal", std::string("18600"));
      s.put("Localidad", std::string("MOTRIL"));
      s.put("Pago", 3.0);
    });
    other = addMember("   3", "ZAFRA LOPEZ LUIS", false, [](store::WorkArea& s) {
      s.put("Votos", std::string("  7"));
      s.put("Superficie", 99.0);
    });
    // The listing is given this area, so names set the printed order: GARCÍA, then RUIZ, then
    // ZAFRA, whatever the order of the record list.
    socios().DBSETORDER(socios().orderNumber("NOMBRE"));
    socios().DBGOTOP();
  }
  store::WorkArea& socios() { return ws->area("SOCIOS"); }

  // The printout of `draw` as pdftotext reads its pages.
  QStringList printed(const std::function<void(output::PageCanvas&)>& draw, const char* name = "listado") {
    const std::filesystem::path pdf = dir / (std::string(name) + ".pdf");
    // EXPECT rather than ASSERT, so the port's messages are shown on failure and the pages are
    // still read back. The file name comes from `name`, so a second call with the same name
    // overwrites the first PDF.
    EXPECT_EQ(output::printJobToPdf(port, name, draw, pdf), output::PdfJobResult::kWritten) << port.dump();
    return pdfPages(QString::fromStdString(pdf.string()));
  }
  QStringList listing(ListingOptions o, const std::vector<uint32_t>& records) {
    return printed([&](output::PageCanvas& job) { printMemberListing(job, port, *ws, socios(), o, records, kNoWait); });
  }
  ListingOptions options(ListingLayout layout) {
    // The date of 9 March 2014 shows up after the title as 09-03-2014.
    ListingOptions o = readListingOptions(*ws, store::makeDate(2014, 3, 9));
    o.title = "JUNTA GENERAL";
    o.layout = layout;
    return o;
  }
  // Record order is ana, company, other, which is the order of the returned flags.
  std::vector<bool> marks() { return [&] {
    std::vector<bool> m;
    auto r = reader("SOCIOS");
    for (r.area->DBGOTOP(); !r.area->Eof(); r.area->DBSKIP()) m.push_back(r.area->getLogical("Marca"));
    return m;
  }(); }

  uint32_t ana = 0, company = 0, other = 0;
};

TEST_F(MemberListingsTest, TheVotesSheetTotalsTheListedMembersOnlyAndLeavesNoMemberMarked) {
  const QStringList pages = listing(options(ListingLayout::kVotes), {company, ana});
  ASSERT_EQ(pages.size(), 1);
  const QString page = pages[0];
  EXPECT_TRUE(page.contains("COMUNIDAD DE REGANTES LA ACEQUIA")) << "header: the community";
  EXPECT_TRUE(page.contains("JUNTA GENERAL 09-03-2014")) << "title, a blank and the date";
  EXPECT_TRUE(page.contains(QRegularExpression("Página:\\s+1")));
  // The browser's order (names), not the order of choosing.
  EXPECT_LT(page.indexOf("GARCÍA & HIJOS <S.L.>"), page.indexOf("RUIZ PEREZ ANA")) << page.toStdString();
  EXPECT_FALSE(page.contains("ZAFRA")) << "a member not chosen";
  // Only the chosen members are summed: votes 3 + 12 = 15, surface 10.50 + 2.25 = 12.75.
  EXPECT_TRUE(page.contains(QRegularExpression("\\b15\\s+12\\.75\\b"))) << "votes 3 + 12, surface 10.50 + 2.25\n"
                                                                       << page.toStdString();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
}

TEST_F(MemberListingsTest, ChosenColumnsAndTheTwoLineRecord) {
  ListingOptions o = options(ListingLayout::kColumns);
  // Each payment kind appears once: Ana's Pago 2 prints her account, the company's Pago 3 the
  // community-account text, and the third member's Pago 1 the cash text. The surface total is
  // 10.50 + 2.25 + 99.00 = 111.75.
  o.number = o.name = o.account = o.surface = true;
  o.nif = o.address = o.town = o.province = o.phone = o.votes = false;
  QString page = listing(o, {ana, company, other}).join("");
  EXPECT_TRUE(page.contains("Forma Pago / Cta.")) << page.toStdString();
  EXPECT_TRUE(page.contains("21000418450200051332")) << "direct debit: the account";
  EXPECT_TRUE(page.contains("En metálico")) << "cash";
  EXPECT_TRUE(page.contains("Abono en cta. comunidad")) << "paid into the community's account";
  EXPECT_TRUE(page.contains("111.75")) << "surface totalled";
  EXPECT_FALSE(page.contains("012345678Z")) << "no NIF column";

  // The two-line layout keeps the column choices read from the configuration, not the ones set
  // above.
  page = listing(options(ListingLayout::kTwoLines), {ana}).join("");
  EXPECT_TRUE(page.contains("NIF o CIF - Votos - Superficie"));
  EXPECT_TRUE(page.contains("C.Postal - Localidad - Teléfono"));
  EXPECT_TRUE(page.contains(QRegularExpression("012345678Z\\s+-\\s+3\\s+-\\s+10\\.50"))) << page.toStdString();
  EXPECT_TRUE(page.contains("18610-LOBRES - 958111222")) << page.toStdString();
}

TEST_F(MemberListingsTest, AMemberHeldByAnotherCopyIsLeftOutWithTheLockMessage) {
  // recordHolder returns only once the child has locked Ana's record. The child is released after
  // the listing, so the lock is held for the whole print.
  auto holder = recordHolder("SOCIOS", ana);
  const QStringList pages = listing(options(ListingLayout::kVotes), {ana, other});
  holder->signalChild();
  // Exit code 0 means the child did get its lock, so the refusal came from that lock.
  EXPECT_EQ(holder->wait(), 0);
  ASSERT_NO_FATAL_FAILURE(canalix::testing::expectToldRecordHeld(port));
  const QString page = pages.join("");
  EXPECT_FALSE(page.contains("RUIZ PEREZ ANA"));
  EXPECT_TRUE(page.contains("ZAFRA LOPEZ LUIS"));
  // The held record is left unmarked as well as the printed one.
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
}

TEST_F(MemberListingsTest, ListingOptionsAreKeptInTheConfiguration) {
  ListingOptions o = options(ListingLayout::kColumns);
  o.doubleSpacing = o.rowLines = true;
  o.preview = false;
  o.phone = o.votes = true;
  o.name = false;
  // The options go into the configuration. The title reads back padded, hence the RTRIM.
  ASSERT_TRUE(storeListingOptions(port, *ws, o));
  const ListingOptions back = readListingOptions(*ws, store::makeDate(2014, 3, 9));
  EXPECT_EQ(output::RTRIM(back.title), "JUNTA GENERAL");
  EXPECT_TRUE(back.doubleSpacing && back.rowLines && !back.preview && back.phone && back.votes && !back.name);
}

TEST_F(MemberListingsTest, AddressPagesForWindowEnvelopes) {
  // The last argument asks for the sender. Each record gets one page, in the order given.
  QStringList pages = printed([&](output::PageCanvas& job) { IMPRESENAS(job, *ws, "SOCIOS", {ana, company}, true); },
                              "senas");
  ASSERT_EQ(pages.size(), 2);
  // A person: given name first; the sender in the corner, without telephone.
  EXPECT_TRUE(pages[0].contains("ANA RUIZ PEREZ")) << pages[0].toStdString();
  EXPECT_TRUE(pages[0].contains("Sra. Doña"));
  EXPECT_TRUE(pages[0].contains("18610-LOBRES (GRANADA)"));
  EXPECT_TRUE(pages[0].contains("COMUNIDAD DE REGANTES LA ACEQUIA"));
  EXPECT_TRUE(pages[0].contains("18600-MOTRIL (GRANADA)"));
  EXPECT_TRUE(pages[0].contains("E-mail : riego@acequia.es"));
  EXPECT_FALSE(pages[0].contains("Tfnos.:"));
  // A company: its company name; no province, no brackets.
  EXPECT_TRUE(pages[1].contains("GARCÍA & HIJOS <S.L.>"));
  EXPECT_TRUE(pages[1].contains("18600-MOTRIL")) << pages[1].toStdString();
  EXPECT_FALSE(pages[1].contains("MOTRIL ()"));

  // The third member has no given name or surnames and no sender block is asked for.
  pages = printed([&](output::PageCanvas& job) { IMPRESENAS(job, *ws, "SOCIOS", {other}, false); }, "senas2");
  ASSERT_EQ(pages.size(), 1);
  EXPECT_FALSE(pages[0].contains("ACEQUIA")) << "no sender asked for";
  EXPECT_TRUE(pages[0].contains("ZAFRA LOPEZ LUIS")) << "a person without given name and surnames: the name as listed";
}

}  // namespace
}  // namespace canalix::members
