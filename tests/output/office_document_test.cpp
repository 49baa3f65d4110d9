/*
 * Checks that OfficeDocument opens an .odt or .docx template, replaces placeholders in it, joins
 * letters and saves the result, which is then read back through Python. make() writes a template
 * of the chosen kind from a body of paragraphs. merged() applies a list of replacements in order,
 * adds up how many each one made, saves with the document's own extension and returns the text of
 * its paragraphs. Each replacement case runs in both formats.
 */
#include "output/office_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/office_files.h"
#include "store/store_fixture.h"

namespace canalix::output {
namespace {

using canalix::testing::paragraphsText;
using canalix::testing::python;
using canalix::testing::writeDocx;
using canalix::testing::writeOdt;

class OfficeDocumentTest : public store::testing::ScratchDir {
 protected:
  std::filesystem::path make(bool odt, const std::string& odtBody, const std::string& docxBody) {
    const std::filesystem::path file = dir / (odt ? "plantilla.odt" : "plantilla.docx");
    // Only the body for the chosen kind is written, and the other is ignored.
    odt ? writeOdt(file, odtBody) : writeDocx(file, docxBody);
    return file;
  }
  // Opens, replaces, saves and reads back with Python.
  std::string merged(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& r,
                     int* count = nullptr) {
    OfficeDocument doc = OfficeDocument::open(file);
    int n = 0;
    // replace returns how many places it changed. The sum over all pairs is what a Case's count
    // expects.
    for (const auto& [from, to] : r) n += doc.replace(from, to);
    if (count) *count = n;
    // doc.extension() keeps the output in the template's format.
    const std::filesystem::path out = dir / ("salida" + doc.extension());
    doc.save(out);
    return paragraphsText(out);
  }
};

// Each case in both kinds of document: the template's paragraphs, the
// replacements and the text a reader then finds.
struct Case {
  const char* why;
  std::string odt;
  std::string docx;
  std::vector<std::pair<std::string, std::string>> replacements;
  // The paragraphs as the reader gives them, each followed by a newline.
  std::string expected;
  // The total number of replacements. It is 0 when the placeholder is split across paragraphs and
  // 2 when it appears twice.
  int count;
};

TEST_F(OfficeDocumentTest, PlaceholdersAreReplacedWhereverTheWordProcessorSplitThem) {
  const std::vector<Case> cases = {
      {"a placeholder in one run", "<text:p>Hola [NOMBRE].</text:p>",
       "<w:p><w:r><w:t>Hola [NOMBRE].</w:t></w:r></w:p>", {{"[NOMBRE]", "ANA RUIZ"}}, "Hola ANA RUIZ.\n", 1},
      {"split across three runs, the first bold",
       "<text:p>Estimado <text:span text:style-name=\"T1\">[NOM</text:span>B<text:span>RE]</text:span>:</text:p>",
       "<w:p><w:r><w:t xml:space=\"preserve\">Estimado </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>[NOM</w:t></w:r>"
       "<w:r><w:t>B</w:t></w:r><w:r><w:t>RE]:</w:t></w:r></w:p>",
       {{"[NOMBRE]", "ANA RUIZ"}}, "Estimado ANA RUIZ:\n", 1},
      {"any case of the letters, twice in a paragraph", "<text:p>[nombre] y [Nombre]</text:p>",
       "<w:p><w:r><w:t>[nombre] y [Nombre]</w:t></w:r></w:p>", {{"[NOMBRE]", "ANA"}}, "ANA y ANA\n", 2},
      {"a text holding its own placeholder is put in once", "<text:p>[NOMBRE]-[NOMBRE]</text:p>",
       "<w:p><w:r><w:t>[NOMBRE]-[NOMBRE]</w:t></w:r></w:p>", {{"[NOMBRE]", "x[NOMBRE]x"}},
       "x[NOMBRE]x-x[NOMBRE]x\n", 2},
      {"characters of XML and accents kept", "<text:p>[NOMBRE]</text:p>", "<w:p><w:r><w:t>[NOMBRE]</w:t></w:r></w:p>",
       {{"[NOMBRE]", "GARCÍA & HIJOS <S.L.> \"Ñ\""}}, "GARCÍA & HIJOS <S.L.> \"Ñ\"\n", 1},
      {"thirty blanks stay thirty blanks", "<text:p>Tfno:[TELEFONOCOMUNIDAD]|</text:p>",
       "<w:p><w:r><w:t>Tfno:</w:t></w:r><w:r><w:t>[TELEFONOCOMUNIDAD]</w:t></w:r><w:r><w:t>|</w:t></w:r></w:p>",
       {{"[TELEFONOCOMUNIDAD]", std::string(30, ' ')}}, "Tfno:" + std::string(30, ' ') + "|\n", 1},
      {"never across paragraphs", "<text:p>[NOM</text:p><text:p>BRE]</text:p>",
       "<w:p><w:r><w:t>[NOM</w:t></w:r></w:p><w:p><w:r><w:t>BRE]</w:t></w:r></w:p>", {{"[NOMBRE]", "ANA"}},
       "[NOM\nBRE]\n", 0},
      {"an entity inside the placeholder's neighbours", "<text:p>R&amp;D [NUMEROSOCIO]</text:p>",
       "<w:p><w:r><w:t>R&amp;D [NUMEROSOCIO]</w:t></w:r></w:p>", {{"[NUMEROSOCIO]", "12"}}, "R&D 12\n", 1},
  };
  // Every case runs once as ODT and once as DOCX against the same expected text and count.
  for (bool odt : {true, false}) {
    for (const Case& c : cases) {
      const std::filesystem::path file = make(odt, c.odt, c.docx);
      // Starting at -1 makes a merged() that never reports a count fail the check.
      int count = -1;
      EXPECT_EQ(merged(file, c.replacements, &count), c.expected) << c.why << (odt ? " (odt)" : " (docx)");
      EXPECT_EQ(count, c.count) << c.why << (odt ? " (odt)" : " (docx)");
    }
  }
}

TEST_F(OfficeDocumentTest, TheTemplateIsNeverWrittenAndAnOdtKeepsItsMimetypeFirstAndStored) {
  const std::filesystem::path file = make(true, "<text:p>[NOMBRE]</text:p>", "");
  // The template's bytes before any editing, compared after the save to a different file.
  const std::string before = bytes("plantilla.odt");
  OfficeDocument doc = OfficeDocument::open(file);
  doc.replace("[NOMBRE]", "ANA");
  doc.save(dir / "carta.odt");
  EXPECT_EQ(bytes("plantilla.odt"), before);
  // Reads the first archive entry's name, compression type and content, then the archive's
  // integrity check. Expected are mimetype, compression type 0 (stored), the ODT media type, and
  // no bad entry.
  EXPECT_EQ(python(dir / "carta.odt",
                   "i = z.infolist()[0]\nprint(i.filename, i.compress_type, z.read(i).decode())\nprint(z.testzip())"),
            "mimetype 0 application/vnd.oasis.opendocument.text\nNone\n");
  // No file with a .part suffix is left next to the output.
  EXPECT_FALSE(std::filesystem::exists(dir / "carta.odt.part"));
}

TEST_F(OfficeDocumentTest, LettersJoinedInOneDocumentEachOnANewPage) {
  for (bool odt : {true, false}) {
    const std::filesystem::path file =
        make(odt, "<text:p>Carta a [NOMBRE]</text:p>", "<w:p><w:r><w:t>Carta a [NOMBRE]</w:t></w:r></w:p>");
    const OfficeDocument blank = OfficeDocument::open(file);
    // Copies of the opened template are independent. DOS and TRES start from a blank that still
    // holds [NOMBRE], even after all has been replaced.
    OfficeDocument all = blank;
    all.replace("[NOMBRE]", "UNO");
    for (const char* name : {"DOS", "TRES"}) {
      OfficeDocument letter = blank;
      letter.replace("[NOMBRE]", name);
      all.append(letter);
    }
    const std::filesystem::path out = dir / ("todas" + all.extension());
    all.save(out);
    // Each appended letter begins after a page break, which the reader shows as "<salto>".
    EXPECT_EQ(paragraphsText(out), "Carta a UNO\n<salto>\nCarta a DOS\n<salto>\nCarta a TRES\n") << odt;
    if (odt) {
      // One sequence declaration, at the head of the body.
      EXPECT_EQ(python(out, "print(z.read('content.xml').decode().count('<text:sequence-decls>'))"), "1\n");
    } else {
      EXPECT_EQ(python(out, "print(z.read('word/document.xml').decode().count('<w:sectPr>'))"), "1\n");
    }
  }
}

TEST_F(OfficeDocumentTest, WhatIsNotALetterIsRefusedWithItsReason) {
  // Plain text with an .odt extension is not an archive.
  writeBytes("texto.odt", "no soy un zip");
  EXPECT_THROW(OfficeDocument::open(dir / "texto.odt"), DocumentError);
  {
    // A valid zip holding no document. The block ensures finish() has run before it is opened.
    zip::ZipWriter z(dir / "otro.zip");
    z.addBytes("hola.txt", "hola");
    z.finish();
  }
  try {
    OfficeDocument::open(dir / "otro.zip");
    ADD_FAILURE() << "a zip that is no document";
  } catch (const DocumentError& e) {
    // The reason names both accepted kinds, .odt and .docx.
    EXPECT_NE(std::string(e.what()).find("no es un texto de LibreOffice (.odt) ni de Word (.docx)"), std::string::npos);
  }
}

}  // namespace
}  // namespace canalix::output
