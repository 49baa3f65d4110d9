/*
 * Checks that IMPRIMIRMANDATO fills the SEPA.PDF form with pdftk, leaves the filled mandate in the
 * work folder and hands it to the viewer. Each test starts from a fixture that has the creditor's
 * configuration, one member with accents and XML characters in name and address, the form in the
 * data folder and a work folder. make() positions SOCIOS on that member and records which file the
 * viewer callback was given. The failure cases check that nothing is written or opened and that
 * exactly one message tells the user why.
 */
#include "members/sepa_mandate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <fstream>
#include <map>

#include "members/mandate_form.h"
#include "members/member_fixture.h"
#include "output/date_format.h"
#include "output/text_format.h"

namespace canalix::members {
namespace {

using testing::formFields;
using testing::mandateForm;

class SepaMandateTest : public testing::MembersDir {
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
    // The name and address are stored in cp1252, as the table keeps them, and hold accents,
    // ampersands, angle brackets and quotes. The form must show them as UTF-8 text, unchanged.
    member = addMember("   7", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>"), false, [](store::WorkArea& s) {
      s.put("Domicilio", output::cp1252FromUtf8("C/ ÁLAMO, 2 \"BAJO\""));
      s.put("Cpostal", std::string("18610"));
      s.put("Localidad", std::string("LOBRES"));
      s.put("Provincia", std::string("GRANADA"));
    });
    writeBytes("SEPA.PDF", mandateForm());
    std::filesystem::create_directory(dir / "trabajo");
    setup.dataDir = dir;
    setup.workFolder = dir / "trabajo";
    // The output file's name comes from this time: "09:05:07" gives salida090507.pdf.
    setup.time = "09:05:07";
    sepa.iban = "ES6621000418450200051332";
    sepa.bic = "CAIXESBB";
    // Padded to 35 with the member number's leading blanks. The form carries it trimmed at both
    // ends as "7ADSEPAB18000000".
    sepa.mandate = output::PADR("   7ADSEPAB18000000", 35);
  }
  std::optional<std::filesystem::path> make() {
    store::WorkArea& socios = ws->area("SOCIOS");
    socios.DBGOTO(member);
    return IMPRIMIRMANDATO(port, *ws, socios, sepa, store::makeDate(2014, 3, 9), setup, [this](const std::filesystem::path& f) {
      opened = f;
      return true;
    });
  }
  // Writes an executable shell script named pdftk that prints `says` and exits with `exitCode`.
  // Pointing setup.filler at it gives the failures of a real filler.
  std::filesystem::path standIn(int exitCode, const std::string& says) {
    const std::filesystem::path script = dir / "pdftk";
    std::ofstream(script) << "#!/bin/sh\necho '" << says << "'\nexit " << exitCode << "\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }
  uint32_t member = 0;
  MandateSetup setup;
  SepaData sepa;
  std::filesystem::path opened;
};

TEST_F(SepaMandateTest, TheFormFilledByPdftkCarriesEveryValueAsItIs) {
  const std::optional<std::filesystem::path> made = make();
  ASSERT_TRUE(made) << port.dump();
  EXPECT_EQ(*made, dir / "trabajo" / "salida090507.pdf");
  EXPECT_EQ(opened, *made) << "handed to the viewer";
  // A successful mandate shows the user no message.
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  // Only the mandate is left in the work folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "trabajo"), {}), 1);

  const std::map<std::string, std::string> f = formFields(*made);
  // The form has exactly fields c1 to c100, and every field not set below must come back empty.
  ASSERT_EQ(f.size(), 100u);
  std::map<std::string, std::string> expected;
  for (int i = 1; i <= 100; ++i) expected["c" + std::to_string(i)] = "";
  expected["c1"] = "7ADSEPAB18000000";
  expected["c2"] = "G18412536";
  expected["c3"] = "C.R. LA ACEQUIA";
  expected["c4"] = "PLAZA MAYOR, 1";
  expected["c5"] = "18600";
  expected["c6"] = "MOTRIL";
  expected["c7"] = "GRANADA";
  expected["c8"] = "ESPAÑA";
  expected["c9"] = "GARCÍA & HIJOS <S.L.>";
  expected["c10"] = "C/ ÁLAMO, 2 \"BAJO\"";
  expected["c11"] = "18610";
  expected["c12"] = "LOBRES";
  expected["c13"] = "GRANADA";
  expected["c14"] = "ESPAÑA";
  const std::string bic = "CAIXESBB   ";  // eight characters: c23 to c25 one blank each
  // The BIC is spread one letter per field over c15 to c25.
  for (int i = 0; i < 11; ++i) expected["c" + std::to_string(15 + i)] = bic.substr(size_t(i), 1);
  // The 24 IBAN characters fill c26 to c49, one per field.
  for (int i = 0; i < 24; ++i) expected["c" + std::to_string(26 + i)] = sepa.iban.substr(size_t(i), 1);
  // The date given to make(), 9 March 2014, written day-month-year. c61 is the creditor's town.
  expected["c60"] = "09-03-2014";
  expected["c61"] = "MOTRIL";
  for (const auto& [name, value] : expected) EXPECT_EQ(f.at(name), value) << name;
}

TEST_F(SepaMandateTest, TheFormDataAreEscapedAndDeclaredInTheirEncoding) {
  std::array<std::string, kMandateFields> fields;
  fields[0] = "GARCÍA & HIJOS <S.L.> 'O' \"P\"";
  // Called directly with only the first field set, so the escaping and the XFDF framing can be
  // seen in full.
  const std::string xfdf = mandateXfdf(fields, "SEPA.PDF");
  EXPECT_TRUE(xfdf.starts_with("<?xml version='1.0' encoding='UTF-8' ?>\n"
                               "<xfdf xmlns='http://ns.adobe.com/xfdf/' xml:space='preserve'>\n<fields>\n"
                               "<field name='c1'>\n<value>GARCÍA &amp; HIJOS &lt;S.L.&gt; &apos;O&apos; "
                               "&quot;P&quot;</value>\n</field>\n"));
  EXPECT_TRUE(xfdf.ends_with("<field name='c100'>\n<value></value>\n</field>\n</fields>\n<f href='SEPA.PDF'/>\n</xfdf>\n"));
  // Empty values give "<value></value>", never a blank before a line end.
  EXPECT_EQ(xfdf.find(" \n"), std::string::npos) << "no trailing blanks";
}

TEST_F(SepaMandateTest, ABicThatIsNoBicLeavesItsFieldsBlank) {
  sepa.bic = std::string(kBicNotFound);
  const auto made = make();
  ASSERT_TRUE(made);
  const auto f = formFields(*made);
  // With the not-found marker as the BIC, all eleven BIC fields hold a single blank.
  for (int i = 15; i <= 25; ++i) EXPECT_EQ(f.at("c" + std::to_string(i)), " ") << i;
}

TEST_F(SepaMandateTest, NoMandateWithoutFormFillerOrCreditorAndTheUserIsToldWhy) {
  struct Case {
    const char* why;
    std::function<void()> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no form", [&] { std::filesystem::remove(dir / "SEPA.PDF"); },
       "No se encuentra el formulario del mandato SEPA.PDF en la carpeta de datos " + dir.string() +
           ".\r\nNo se ha hecho el mandato."},
      {"no form filler", [&] { setup.filler = dir / "no-instalado" / "pdftk"; },
       "No se puede rellenar el mandato: el programa pdftk no está instalado (paquete pdftk-java)."},
      {"the filler fails", [&] { setup.filler = standIn(1, "Error: Failed to open form data file"); },
       "No se ha podido hacer el mandato SEPA: pdftk terminó con el código 1:\r\nError: Failed to open form data file"},
      {"the filler says it worked but wrote nothing", [&] { setup.filler = standIn(0, ""); },
       "No se ha podido hacer el mandato SEPA: pdftk no escribió el mandato"},
      {"incomplete creditor data", [&] { setConfig([](store::WorkArea& f) { f.put("CoCif", std::string("")); }); },
       "Todos los datos del acreedor deben tener contenido.\r\nPor favor, revise la pestaña SEPA de Datos más "
       "frecuentes."},
  };
  // Each case breaks one thing, expects make() to fail with its own message and no output, and
  // then restores the form, the default filler and CoCif. The restore covers every change any case
  // makes, so the next case fails only for its own reason.
  for (const Case& c : cases) {
    c.arrange();
    port.clear();
    opened.clear();
    EXPECT_FALSE(make()) << c.why;
    ASSERT_EQ(port.calls().size(), 1u) << c.why << "\n" << port.dump();
    EXPECT_EQ(port.calls()[0].text, c.message) << c.why;
    EXPECT_TRUE(opened.empty()) << c.why;
    EXPECT_FALSE(std::filesystem::exists(dir / "trabajo" / "salida090507.pdf")) << c.why;
    // Back to a directory where the mandate is made.
    writeBytes("SEPA.PDF", mandateForm());
    setup.filler.clear();
    setConfig([](store::WorkArea& f) { f.put("CoCif", std::string("G18412536")); });
  }
  // After the last restore the mandate is made again, which shows the restores left a working
  // setup.
  EXPECT_TRUE(make()) << port.dump();
}

}  // namespace
}  // namespace canalix::members
