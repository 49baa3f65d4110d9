/*
 * Checks the mail merge of member letters. Placeholders in an .odt or .docx template are filled
 * from the community configuration and from each SOCIOS record, including placeholders split
 * across runs. mergeToFiles writes the result either as one file per member or as one combined
 * file, and FUSIONWORD prints through a word-processor program run once per member. The fixture
 * stores three members in the tables' code page and a community with neither telephone nor
 * province, and expectedLetter gives the paragraph text each merge must yield. Shell scripts named
 * soffice record every argument list in runs.txt, so the tests can check command lines,
 * work-folder files and the messages sent to the port.
 */
#include "members/mail_merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "common/office_files.h"
#include "members/member_fixture.h"
#include "output/word_processor.h"

namespace canalix::members {
namespace {

using canalix::testing::paragraphsText;
using canalix::testing::writeDocx;
using canalix::testing::writeOdt;

// Every placeholder, some split across runs as a word processor leaves them.
const char* kOdtLetter =
    "<text:p>[NOMBRECOMUNIDAD]</text:p><text:p>[DOMICILIOCOMUNIDAD]</text:p>"
    "<text:p>[CPOSTALYLOCALIDADCOMUNIDAD]</text:p><text:p>Tfno.: [TELEFONOCOMUNIDAD]|</text:p>"
    "<text:p>[EMAILCOMUNIDAD]</text:p>"
    "<text:p>[TRATAMIENTO] <text:span text:style-name=\"T1\">[NOM</text:span>BRE] ([NUMEROSOCIO])</text:p>"
    "<text:p>[DOMICILIO]</text:p><text:p>[CPOSTAL<text:span>YLOCALIDAD]</text:span></text:p>";
// The same letter in Word markup, with the placeholders cut at other points. "Tfno.: " sits in its
// own run with xml:space="preserve" so that its trailing space survives into the paragraph text.
const char* kDocxLetter =
    "<w:p><w:r><w:t>[NOMBRECOMUNIDAD]</w:t></w:r></w:p><w:p><w:r><w:t>[DOMICILIOCOMUNIDAD]</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>[CPOSTALYLOCALIDADCOMUNIDAD]</w:t></w:r></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Tfno.: </w:t></w:r><w:r><w:t>[TELEFONOCOMUNIDAD]|</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>[EMAILCOMUNIDAD]</w:t></w:r></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">[TRATAMIENTO] </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>[NOM</w:t></w:r>"
    "<w:r><w:t>BRE]</w:t></w:r><w:r><w:t xml:space=\"preserve\"> ([NUMEROSOCIO])</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>[DOMICILIO]</w:t></w:r></w:p><w:p><w:r><w:t>[CPOSTAL</w:t></w:r><w:r><w:t>YLOCALIDAD]</w:t></w:r></w:p>";

class MailMergeTest : public testing::MembersDir {
 protected:
  // Community fields the letter head reads. CoProvin and CoTele are empty on purpose: the head
  // then carries no province, and the telephone comes out as 30 blanks, which the template's
  // trailing "|" makes visible.
  void SetUp() override {
    MembersDir::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", std::string("C.R. LA ACEQUIA"));
      f.put("CoDomi", std::string("PLAZA MAYOR, 1"));
      f.put("CoCpostal", std::string("18600"));
      f.put("CoLoca", std::string("MOTRIL"));
      f.put("CoProvin", std::string(""));
      f.put("CoTele", std::string(""));
      f.put("CoMail", std::string("riego@acequia.es"));
    });
    // Builds the callback that fills one SOCIOS record. Text with accents is converted from UTF-8
    // to cp1252 because that is the code page the records hold, and the merge must turn it back
    // into UTF-8 for the document.
    const auto person = [](const char* sexo, const char* tratami, const char* nomb, const char* ape1, const char* ape2,
                           const char* domicilio, const char* provincia) {
      return [=](store::WorkArea& s) {
        s.put("Sexo", std::string(sexo));
        s.put("Tratami", output::cp1252FromUtf8(tratami));
        s.put("Nomb", output::cp1252FromUtf8(nomb));
        s.put("Ape1", output::cp1252FromUtf8(ape1));
        s.put("Ape2", output::cp1252FromUtf8(ape2));
        // Only a company (sex E) gets a Razon. Its ampersand and angle brackets must be escaped in
        // the document's XML and still read back as plain text.
        if (*sexo == 'E') s.put("Razon", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>"));
        s.put("Domicilio", output::cp1252FromUtf8(domicilio));
        s.put("Cpostal", std::string("18610"));
        s.put("Localidad", std::string("LOBRES"));
        // The company's province is empty, so its letter ends "18610-LOBRES" without the
        // "(GRANADA)" the other two get.
        s.put("Provincia", std::string(provincia));
      };
    };
    // Record numbers in insertion order (12, 7, 30), not in member-number order. The merged files
    // and printed runs follow this vector's order. Member numbers are padded to four characters as
    // NumSocio stores them, and the letters show them trimmed.
    records = {
        addMember("  12", "RUIZ PEREZ ANA", false, person("M", "Sra. Doña", "ANA", "RUIZ", "PEREZ", "C/ REAL, 5", "GRANADA")),
        addMember("   7", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>"), false,
                  person("E", "", "", "", "", "POL. IND. 7", "")),
        addMember("  30", output::cp1252FromUtf8("NÚÑEZ DÍAZ JOSÉ"), false,
                  person("H", "Sr. Don", "JOSÉ", "NÚÑEZ", "DÍAZ", "C/ ÁLAMO, 2", "GRANADA")),
    };
  }
  // Reads a whole file as raw bytes. A missing file gives an empty string, because the stream
  // fails and the iterator starts at its end.
  std::string bytesOf(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A stand-in for LibreOffice: a script that writes its arguments to a file
  // (one a line, a blank line between runs) and ends with `exitCode`.
  std::filesystem::path standIn(int exitCode, const std::string& says = "") {
    // The script appends each argument on its own line, then an empty echo that leaves a blank
    // line closing the run. When `says` is given it prints that text, and it exits with `exitCode`
    // so failures can be provoked.
    const std::filesystem::path script = dir / "soffice";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << (dir / "runs.txt").string()
                          << "'; done\necho >> '" << (dir / "runs.txt").string() << "'\n"
                          << (says.empty() ? "" : "echo '" + says + "'\n") << "exit " << exitCode << "\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }
  // The work folder is created inside the test directory, where the letters and the program
  // profile are written. The printer name is what the tests expect after --pt.
  output::WordProcessorSetup setup(const std::filesystem::path& program) {
    output::WordProcessorSetup s;
    std::filesystem::create_directory(dir / "trabajo");
    s.workFolder = dir / "trabajo";
    s.printer = "Oficina";
    s.program = program;
    return s;
  }
  std::vector<uint32_t> records;
};

// The letters of the three members: a person, a company and a person with
// accents; the community has neither telephone nor province.
std::string expectedLetter(int member) {
  // Head shared by all three letters: postcode and town are joined with "-", and the empty
  // telephone becomes 30 spaces before the template's "|".
  const std::string head = "C.R. LA ACEQUIA\nPLAZA MAYOR, 1\n18600-MOTRIL\nTfno.: " + std::string(30, ' ') +
                           "|\nriego@acequia.es\n";
  switch (member) {
    case 0:
      return head + "Sra. Doña ANA RUIZ PEREZ (12)\nC/ REAL, 5\n18610-LOBRES (GRANADA)\n";
    case 1:
      // The company's line starts with a space: its empty TRATAMIENTO still leaves the template's
      // following space, and Razon stands in the name's place.
      return head + " GARCÍA & HIJOS <S.L.> (7)\nPOL. IND. 7\n18610-LOBRES\n";
    default:
      return head + "Sr. Don JOSÉ NÚÑEZ DÍAZ (30)\nC/ ÁLAMO, 2\n18610-LOBRES (GRANADA)\n";
  }
}

TEST_F(MailMergeTest, ThreeMembersMergedIntoAnOdtAndADocxTemplate) {
  for (const char* name : {"carta.odt", "carta.docx"}) {
    const std::filesystem::path letter = dir / name;
    // The template format is chosen by extension, so the same checks run once over ODT markup and
    // once over Word markup.
    std::string(name).ends_with(".odt") ? writeOdt(letter, kOdtLetter) : writeDocx(letter, kDocxLetter);
    // Kept to prove afterwards that no merge wrote into the template.
    const std::string before = bytesOf(letter);
    std::filesystem::create_directory(dir / "cartas");
    // With the last argument false, one file per member is made, named "<trimmed number>-<template
    // stem><extension>", in record order.
    const std::vector<std::filesystem::path> each = mergeToFiles(*ws, records, letter, dir / "cartas", false);
    const std::string ext = letter.extension().string();
    ASSERT_EQ(each, (std::vector<std::filesystem::path>{dir / "cartas" / ("12-carta" + ext),
                                                         dir / "cartas" / ("7-carta" + ext),
                                                         dir / "cartas" / ("30-carta" + ext)}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(paragraphsText(each[size_t(i)]), expectedLetter(i)) << name << " " << i;

    // With true, a single file named after the template holds all three letters. paragraphsText
    // shows the page break between letters as "<salto>".
    const std::vector<std::filesystem::path> one = mergeToFiles(*ws, records, letter, dir / "cartas", true);
    ASSERT_EQ(one, (std::vector<std::filesystem::path>{dir / "cartas" / ("carta" + ext)}));
    EXPECT_EQ(paragraphsText(one[0]),
              expectedLetter(0) + "<salto>\n" + expectedLetter(1) + "<salto>\n" + expectedLetter(2))
        << name;
    EXPECT_EQ(bytesOf(letter), before) << "the template is never written";
    // The letters never take the template's place.
    EXPECT_THROW(mergeToFiles(*ws, records, letter, dir, true), output::DocumentError);
    EXPECT_EQ(bytesOf(letter), before);
    // Cleared so that the second template's iteration starts from an empty output folder.
    std::filesystem::remove_all(dir / "cartas");
  }
}

TEST_F(MailMergeTest, LettersArePrintedByAPrivateLibreOfficeOneRunAMember) {
  writeOdt(dir / "carta.odt", kOdtLetter);
  // Wraps a script that records its arguments and exits with 0, so every print counts as done.
  output::WordProcessor processor(port, setup(standIn(0)));
  // FUSIONWORD returns how many letters were printed, and a clean run sends nothing to the port.
  EXPECT_EQ(FUSIONWORD(port, *ws, records, dir / "carta.odt", false, processor), 3);
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  const std::string runs = bytesOf(dir / "runs.txt");
  // Each run passes a profile folder under the work folder, not the user's own profile.
  const std::string profile = "-env:UserInstallation=file://" + (dir / "trabajo" / "perfil-libreoffice").string();
  for (int i = 1; i <= 3; ++i) {
    // Letters are written to the work folder as carta-1, carta-2, carta-3, numbered from 1 in
    // record order rather than by member number.
    const std::string file = (dir / "trabajo" / ("carta-" + std::to_string(i) + ".odt")).string();
    // The whole argument list of one run, ending in the blank line the script writes after each
    // run. This proves each letter was printed by its own run with these options and this printer.
    EXPECT_NE(runs.find("--headless\n--invisible\n--norestore\n--nolockcheck\n" + profile + "\n--pt\nOficina\n" +
                        file + "\n\n"),
              std::string::npos)
        << runs;
    // The printed letters stay in the work folder with the merged text.
    EXPECT_EQ(paragraphsText(file), expectedLetter(i - 1));
  }
}

TEST_F(MailMergeTest, WithoutAWordProcessorTheUserIsToldOnceForTheWholeRun) {
  writeDocx(dir / "carta.docx", kDocxLetter);
  // The program path does not exist, so the word processor cannot be started.
  output::WordProcessor processor(port, setup(dir / "no-instalado" / "soffice"));
  // Nothing is printed, and the user gets kNoWordProcessor once, not once per member.
  EXPECT_EQ(FUSIONWORD(port, *ws, records, dir / "carta.docx", true, processor), 0);
  ASSERT_EQ(port.calls().size(), 1u) << port.dump();
  EXPECT_EQ(port.calls()[0].text, output::kNoWordProcessor);
  // A second merge with the same processor object tells nothing new, so the notice is remembered
  // across runs.
  EXPECT_EQ(FUSIONWORD(port, *ws, records, dir / "carta.docx", true, processor), 0);
  EXPECT_EQ(port.calls().size(), 1u) << "still once";
}

TEST_F(MailMergeTest, FailuresAreToldAndAMissingTemplateStopsTheMerge) {
  // A script that prints an error line and exits with 77, used by the second half of the test.
  output::WordProcessor processor(port, setup(standIn(77, "Error: la impresora no responde")));
  // With no template, the merge stops before any letter: kNoMergeDocument is told, and runs.txt
  // never appears because the program never ran.
  EXPECT_EQ(FUSIONWORD(port, *ws, records, dir / "no-existe.odt", false, processor), 0);
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].text, kNoMergeDocument);
  EXPECT_FALSE(std::filesystem::exists(dir / "runs.txt"));

  port.clear();
  writeOdt(dir / "carta.odt", kOdtLetter);
  // A single member, so exactly one failed print is reported.
  EXPECT_EQ(FUSIONWORD(port, *ws, {records[0]}, dir / "carta.odt", false, processor), 0);
  ASSERT_EQ(port.calls().size(), 1u);
  // The failure message names the letter file and the exit code, and adds the program's own output
  // after a CRLF.
  EXPECT_EQ(port.calls()[0].text,
            "No se pudo imprimir el documento carta-1.odt: LibreOffice terminó con el código 77:\r\n"
            "Error: la impresora no responde");
}

TEST_F(MailMergeTest, AnOlderWordTemplateIsTurnedIntoADocxOnceARun) {
  // A stand-in LibreOffice that turns any document into the .docx prepared
  // here and prints by recording what it was given.
  writeDocx(dir / "convertido.docx", kDocxLetter);
  // An old binary Word file that the merge cannot read itself, so it must be converted first.
  writeBytes("carta.doc", "documento binario de un procesador de textos antiguo");
  const std::filesystem::path script = dir / "soffice";
  // Here the script writes all arguments of a run on one line. When --convert-to appears, it
  // copies the prepared .docx into the folder given after --outdir, named after the last argument
  // without its .doc extension.
  std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << (dir / "runs.txt").string() << "'\n"
                        << "prev=''; out=''; conv=0\n"
                        << "for a in \"$@\"; do [ \"$a\" = --convert-to ] && conv=1; [ \"$prev\" = --outdir ] && "
                           "out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
                        << "if [ $conv = 1 ]; then b=$(basename \"$last\" .doc); cp '"
                        << (dir / "convertido.docx").string() << "' \"$out/$b.docx\"; fi\nexit 0\n";
  ::chmod(script.c_str(), 0755);
  output::WordProcessor processor(port, setup(script));
  // All three members are printed from the converted template.
  EXPECT_EQ(FUSIONWORD(port, *ws, records, dir / "carta.doc", false, processor), 3);
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  const std::string runs = bytesOf(dir / "runs.txt");
  // Four lines, one per run: the .doc was converted once for the whole merge and then three
  // letters were printed.
  EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 4) << "one conversion, three letters\n" << runs;
  // The conversion writes into a "plantillas" folder under the work folder, leaving the original
  // .doc where it is.
  EXPECT_NE(runs.find("--convert-to docx --outdir " + (dir / "trabajo" / "plantillas").string() + " " +
                      (dir / "carta.doc").string()),
            std::string::npos)
      << runs;
  // The letters take the converted template's .docx extension and hold the merged text.
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(paragraphsText(dir / "trabajo" / ("carta-" + std::to_string(i) + ".docx")), expectedLetter(i - 1));
}

}  // namespace
}  // namespace canalix::members
