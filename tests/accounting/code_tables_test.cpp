// The group code check (VALIDACODIGO), the saves of the two code editors and
// the code-table listing drawn on a recording page canvas.
#include "accounting/code_tables.h"

#include <gtest/gtest.h>

#include "accounting_fixture.h"
#include "output/page_canvas.h"
#include "output/page_geometry.h"

namespace canalix::accounting {
namespace {

using ui::CallKind;

// Exercises the code-table rules on a fresh data directory: VALIDACODIGO against the CODIGOS area
// a screen holds, the saves that append or rewrite a group or concept, and IMPRIMIR drawing the
// two listings. The listing tests draw onto TextCanvas, a PageCanvas that keeps only the texts
// said and the number of pages started. It gives each character a fixed width, so the layout does
// not depend on fonts.
class CodeTables : public testing::AccountingDir {};

TEST_F(CodeTables, ValidacodigoRefusesACodeAnotherGroupHolds) {
  const uint32_t a01 = addGroup("A01", "AGUA");
  addGroup("B02", "LUZ");
  struct Case {
    const char* why;
    bool isNew;
    uint32_t standOn;
    const char* code;
    bool accepted;
  };
  // The check passes over the group's own record only when editing, so keeping A01 passes while a
  // new group asking for B02 does not.
  const std::vector<Case> cases = {
      {"new group with a code in use", true, a01, "B02", false},
      {"new group with a free code", true, a01, "C03", true},
      {"existing group keeping its code", false, a01, "A01", true},
      {"existing group taking another's code", false, a01, "B02", false},
      {"existing group taking a free code", false, a01, "Z99", true},
  };
  store::WorkArea& codigos = ws->area("CODIGOS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    port.clear();
    codigos.DBGOTO(c.standOn);
    EXPECT_EQ(VALIDACODIGO(port, codigos, c.code, c.isNew), c.accepted);
    // Whatever it searched, the area must end on the record it stood on.
    EXPECT_EQ(codigos.RECNO(), c.standOn) << "the area keeps its record";
    if (c.accepted) {
      EXPECT_TRUE(port.calls().empty()) << port.dump();
    } else {
      ASSERT_EQ(port.calls().size(), 1u);
      EXPECT_EQ(port.calls()[0].text, "Ese código ya existe. Introduzca otro.");
      EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
    }
  }
}

// A filter or a scope on the screen's area does not let a duplicate through.
TEST_F(CodeTables, ValidacodigoSeesGroupsTheAreaHides) {
  addGroup("A01", "AGUA");
  store::WorkArea& codigos = ws->area("CODIGOS");
  // The filter hides A01 and the scope starting at M lies past it, yet the check still finds A01,
  // and the filter is left in place.
  codigos.DBSETFILTER([](store::WorkArea& a) { return a.getText("Codigo") != "A01"; }, "Codigo <> 'A01'");
  codigos.ORDSCOPE(0, std::string("M"));
  EXPECT_FALSE(VALIDACODIGO(port, codigos, "A01", true));
  EXPECT_EQ(codigos.filterText(), "Codigo <> 'A01'");
}

TEST_F(CodeTables, SavesAppendOrRewrite) {
  store::WorkArea& codigos = ws->area("CODIGOS");
  ASSERT_TRUE(saveCodigo(port, codigos, true, "A01", "AGUA"));
  const uint32_t n = codigos.RECNO();
  ASSERT_TRUE(saveCodigo(port, codigos, false, "A01", "AGUA DE RIEGO"));
  EXPECT_EQ(codigos.RECNO(), n);
  EXPECT_EQ(codigos.LASTREC(), 1u);
  // The record is a space for the live-record flag, then A01 in three characters, then the new
  // name padded with 17 spaces to thirty.
  EXPECT_EQ(recordBytes("CODIGOS.DBF", 1), " A01AGUA DE RIEGO" + std::string(17, ' '));

  store::WorkArea& conceptos = ws->area("CONCEPTO");
  const uint32_t before = conceptos.LASTREC();
  ASSERT_TRUE(saveConcepto(port, conceptos, true, "CUOTA"));
  // Saving the same concept twice adds two records; no check for duplicates applies.
  ASSERT_TRUE(saveConcepto(port, conceptos, true, "CUOTA"));  // concepts may repeat
  EXPECT_EQ(conceptos.LASTREC(), before + 2);
}

// Texts drawn on the pages, in order.
class TextCanvas : public output::PageCanvas {
 public:
  TextCanvas() : geometry_(output::sheetGeometry(2100, 2970, false, 100, 0.42)) {}
  const output::PageGeometry& geometry() const override { return geometry_; }
  int textWidth(std::string_view text, const output::PrintFont*) const override {
    // Six units per character, whatever the font.
    return 6 * int(text.size());
  }
  void StartPage() override { ++pages; }
  void EndPage() override {}
  void Say(int, int, std::string_view text, const output::PrintFont*, int, int, int, int) override {
    said.emplace_back(text);
  }
  void Line(int, int, int, int, const output::PrintPen*) override {}
  void Box(int, int, int, int, const output::PrintPen*) override {}
  void FillRect(const output::PixelRect&, const output::PrintBrush&) override {}
  void SayBitmap(int, int, std::string_view, int, int) override {}
  // Returns true if any said text contains the fragment, since headers may come padded.
  bool saw(const std::string& text) const {
    for (const std::string& s : said)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  int pages = 0;
  std::vector<std::string> said;

 private:
  output::PageGeometry geometry_;
};

TEST_F(CodeTables, ListingOfTheGroupsFromTheFirstInCodeOrder) {
  addGroup("B02", "LUZ");
  const uint32_t a01 = addGroup("A01", "AGUA");
  store::WorkArea& codigos = ws->area("CODIGOS");
  // A01 was appended second, so standing on it shows that the listing starts from the first code,
  // not from the current record.
  codigos.DBGOTO(a01);
  TextCanvas canvas;
  ASSERT_TRUE(IMPRIMIR(canvas, port, codigos, "CODIGOS"));
  EXPECT_EQ(canvas.pages, 1);
  EXPECT_TRUE(canvas.saw("Grupos de Gastos/Ingresos"));
  EXPECT_TRUE(canvas.saw("Código"));
  EXPECT_TRUE(canvas.saw("  Denominación"));
  EXPECT_TRUE(canvas.saw("Página:   1"));
  std::vector<std::string> codes;
  // Only the code cells are kept, in printed order: A01 comes before B02 though B02 was appended
  // first.
  for (const std::string& s : canvas.said)
    if (s == "A01" || s == "B02") codes.push_back(s);
  EXPECT_EQ(codes, (std::vector<std::string>{"A01", "B02"}));
  EXPECT_EQ(codigos.RECNO(), a01) << "the record is put back";

  TextCanvas concepts;
  ASSERT_TRUE(IMPRIMIR(concepts, port, ws->area("CONCEPTO"), "CONCEPTO"));
  EXPECT_TRUE(concepts.saw("Conceptos de Ingresos/Gastos"));
  EXPECT_TRUE(concepts.saw("Descripción del Concepto"));
}

}  // namespace
}  // namespace canalix::accounting
