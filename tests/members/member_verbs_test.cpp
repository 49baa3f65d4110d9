// canalix-cli's member printouts run as a script runs them, their files read
// back with poppler's tools, Python's zipfile and pdftk.
#include <gtest/gtest.h>

#include <QString>

#include "cli/cli_run.h"
#include "common/office_files.h"
#include "members/mandate_form.h"
#include "members/member_fixture.h"
#include "output_qt/pdf_tools.h"

namespace canalix::members {
namespace {

using canalix::testing::cli;
using canalix::testing::run;

// Every test starts with the community's data in the configuration and three members: member 12
// with votes, surface, payment and a 20-digit account, member 7 with votes only, and member 30
// inactive.
class MemberVerbsTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", std::string("C.R. LA ACEQUIA"));
      f.put("CoCif", std::string("G18412536"));
      f.put("CoDomi", std::string("PLAZA MAYOR, 1"));
      f.put("CoCpostal", std::string("18600"));
      f.put("CoLoca", std::string("MOTRIL"));
      f.put("CoProvin", std::string("GRANADA"));
    });
    addMember("  12", "RUIZ PEREZ ANA", false, [](store::WorkArea& s) {
      s.put("Votos", std::string("  3"));
      s.put("Superficie", 10.5);
      s.put("Pago", 2.0);
      s.put("Cuenta", std::string("21000418450200051332"));
    });
    addMember("   7", "BLANCO GIL LUIS", false, [](store::WorkArea& s) { s.put("Votos", std::string("  4")); });
    addMember("  30", "ZAFRA LOPEZ LUIS", true);  // inactive: hidden as the browser hides it
  }
  // This gives a path in the data directory, in single quotes. in("") is the directory itself.
  std::string in(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
  QString text(const std::string& pdf) const {
    // Pages are joined with form feeds so that a test can split them again.
    return output::testing::pdfPages(QString::fromStdString((dir / pdf).string())).join("\f");
  }
};

TEST_F(MemberVerbsTest, ListingAndAddressPagesOfTheMembersTheBrowserShows) {
  auto r = run(cli("members-list " + in("") + " --layout 1 " + in("socios.pdf")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QString t = text("socios.pdf");
  EXPECT_TRUE(t.contains("BLANCO GIL LUIS") && t.contains("RUIZ PEREZ ANA")) << t.toStdString();
  // Member 30 is inactive and left out, as the browser leaves it out.
  EXPECT_FALSE(t.contains("ZAFRA")) << "inactive members hidden";
  EXPECT_TRUE(t.contains("C.R. LA ACEQUIA"));

  // --members limits the printout to the members listed.
  r = run(cli("members-list " + in("") + " --layout 3 " + in("uno.pdf") + " --members 12"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  t = text("uno.pdf");
  EXPECT_TRUE(t.contains("RUIZ PEREZ ANA") && !t.contains("BLANCO"));

  // There is one page per member, in number order, 7 before 12, and --remite adds the community's
  // name to the page.
  r = run(cli("labels " + in("") + " " + in("senas.pdf") + " --members 7,12 --remite"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QStringList pages = text("senas.pdf").split("\f");
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains("BLANCO GIL LUIS") && pages[0].contains("C.R. LA ACEQUIA"));
  EXPECT_TRUE(pages[1].contains("RUIZ PEREZ ANA"));
}

TEST_F(MemberVerbsTest, MergeWritesALetterAMemberOrOneForAll) {
  // The bracketed fields of the template are filled from each member.
  canalix::testing::writeOdt(dir / "aviso.odt", "<text:p>A [NOMBRE] ([NUMEROSOCIO])</text:p>");
  std::filesystem::create_directory(dir / "cartas");
  auto r = run(cli("merge " + in("") + " " + in("aviso.odt") + " " + in("cartas")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without --members, each active member gets a letter of its own named number-template. The
  // paths are printed one per line, in number order.
  EXPECT_EQ(r.out, (dir / "cartas" / "7-aviso.odt").string() + "\n" + (dir / "cartas" / "12-aviso.odt").string() + "\n");
  // --one-document puts the letters into a single file in the order asked, 12 then 7, with a page
  // break between them.
  r = run(cli("merge " + in("") + " " + in("aviso.odt") + " " + in("cartas") + " --members 12,7 --one-document"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(canalix::testing::paragraphsText(dir / "cartas" / "aviso.odt"),
            "A RUIZ PEREZ ANA (12)\n<salto>\nA BLANCO GIL LUIS (7)\n");
}

TEST_F(MemberVerbsTest, MandateFilledIntoTheCommunitysForm) {
  // The blank form must be in the data directory as SEPA.PDF.
  writeBytes("SEPA.PDF", testing::mandateForm());
  auto r = run(cli("mandate " + in("") + " 12 " + in("mandato.pdf")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // These are the filled form's fields by name, read back from the PDF.
  const auto f = testing::formFields(dir / "mandato.pdf");
  EXPECT_EQ(f.at("c9"), "RUIZ PEREZ ANA");
  EXPECT_EQ(f.at("c26"), "E");
  EXPECT_EQ(f.at("c49"), "2");
  EXPECT_EQ(f.at("c3"), "C.R. LA ACEQUIA");
}

TEST_F(MemberVerbsTest, WrongCallsSayWhyInSpanish) {
  struct Case {
    std::string args;
    std::string error;
  };
  // Member 7 has no account. Member 12 has one, but this test writes no SEPA.PDF.
  const std::vector<Case> cases = {
      {"members-list " + in("") + " " + in("x.pdf"), "uso: canalix-cli members-list DIRECTORIO --layout N PDF"},
      {"members-list " + in("") + " --layout 4 " + in("x.pdf"), "el diseño del listado es 1 (votaciones)"},
      {"labels " + in("") + " " + in("x.pdf") + " --members 99", "no existe el socio 99"},
      {"labels " + in("") + " " + in("x.pdf") + " --members 7,x", "número de socio no válido: x"},
      {"merge " + in("") + " " + in("no.odt") + " " + in(""), "Debe de elegir un documento de WORD"},
      {"mandate " + in("") + " 7 " + in("m.pdf"), "el socio 7 no tiene una cuenta bancaria de 20 dígitos"},
      {"mandate " + in("") + " 12 " + in("m.pdf"), "No se encuentra el formulario del mandato SEPA.PDF"},
  };
  for (const Case& c : cases) {
    const auto r = run(cli(c.args));
    // Every wrong call exits with 1 and gives its reason on standard error.
    EXPECT_EQ(r.exitCode, 1) << c.args;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
}  // namespace canalix::members
