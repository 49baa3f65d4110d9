// Claims of pending receipts: one detail page run per member run of the
// selection, the count and total of the member on its last page whatever
// page breaks came before, and the letter's receipts or "Se adjunta hoja
// aparte" decided by the member's number of receipts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <QRegularExpression>
#include <fstream>

#include "collection/claims.h"
#include "collection_fixture.h"
#include "common/office_files.h"
#include "output/cp1252.h"
#include "output/page_geometry.h"
#include "output/word_processor.h"

namespace canalix::collection {
namespace {

using testing::ReceiptRow;

// A canvas that keeps the texts of each page.
class PagesCanvas : public output::PageCanvas {
 public:
  // The 600 passed here is the resolution that the Code 128 test reads as 600 dpi.
  PagesCanvas() : geometry_(output::sheetGeometry(2100, 2970, false, 600, 0)) {}
  const output::PageGeometry& geometry() const override { return geometry_; }
  // Each StartPage opens an empty text list, and Say appends to the newest one, so a Say before
  // any StartPage would have no page to write to.
  void StartPage() override { pages.emplace_back(); }
  void EndPage() override {}
  // Only the text is kept; position, font and the remaining arguments are ignored, so the tests
  // check page content and order, not layout.
  void Say(int, int, std::string_view text, const output::PrintFont*, int, int, int, int) override {
    pages.back().push_back(std::string(text));
  }
  void Line(int, int, int, int, const output::PrintPen*) override {}
  void Box(int, int, int, int, const output::PrintPen*) override {}
  void FillRect(const output::PixelRect&, const output::PrintBrush&) override {}
  void SayBitmap(int, int, std::string_view, int, int) override {}
  // The texts of page `n` that begin with `start`.
  std::vector<std::string> starting(size_t n, std::string_view start) const {
    std::vector<std::string> out;
    for (const std::string& t : pages.at(n))
      if (t.rfind(start, 0) == 0) out.push_back(t);
    return out;
  }
  std::vector<std::vector<std::string>> pages;

 private:
  output::PageGeometry geometry_;
};

class Claims : public testing::CollectionDir {
 protected:
  // `count` unpaid receipts of 10.00 for `socio`, on parcels from `firstParcel`.
  std::vector<uint32_t> receiptsOf(const std::string& socio, int count, int firstParcel = 1) {
    std::vector<uint32_t> r;
    for (int i = 0; i < count; ++i) {
      char parcela[8];
      // The parcel is zero-padded to five digits, so 1 becomes "00001". The eight-byte buffer
      // holds that and its terminator. Distinct parcels keep each receipt a separate record.
      std::snprintf(parcela, sizeof parcela, "%05d", firstParcel + i);
      r.push_back(addReceipt({parcela, socio, "SOCIO " + socio, 1, "", 10.00}));
    }
    return r;
  }
  std::vector<std::string> lineNumbers(const PagesCanvas& job, size_t page) {
    std::vector<std::string> n;
    for (const std::string& t : job.pages.at(page))
      if (t.size() == 3 && t.find_first_not_of(" 0123456789") == std::string::npos) n.push_back(t);
    return n;
  }
};

// Fifty-five receipts of 10.00 for one member overflow the detail page: the first page takes 50
// numbered lines and the second the remaining 5. Only the last page carries the count in its
// heading and the Total line. 55 × 10.00 gives the 550,00 looked for on page 1.
TEST_F(Claims, AMemberPastOnePageGetsItsWholeCountAndTotalOnItsLastPage) {
  const std::vector<uint32_t> records = receiptsOf("0001", 55);
  PagesCanvas job;
  ClaimOptions options;
  options.detailOnly = true;
  EXPECT_EQ(IMPRIMERECLA(port, job, *ws, records, options, nullptr), 1);
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(lineNumbers(job, 0).size(), 50u);
  EXPECT_EQ(lineNumbers(job, 1).size(), 5u);
  EXPECT_EQ(lineNumbers(job, 1).back(), " 55");
  EXPECT_EQ(job.starting(1, "Detalle de los "),
            (std::vector<std::string>{"Detalle de los 55 recibos pendientes de pago del socio 0001-SOCIO 0001"}));
  // A page that does not end the member's run has the heading without a count.
  EXPECT_EQ(job.starting(0, "Detalle de los "),
            (std::vector<std::string>{"Detalle de los recibos pendientes de pago del socio 0001-SOCIO 0001"}));
  EXPECT_TRUE(job.starting(0, "Total").empty());
  EXPECT_EQ(job.starting(1, "Total"), (std::vector<std::string>{"Total.........."}));
  bool total = false;
  for (const std::string& t : job.pages[1]) total |= t.find("550,00") != std::string::npos;
  EXPECT_TRUE(total);

  // The letter of those 55 receipts sends the detail page instead of listing them.
  const std::vector<ClaimLine> lines = claimLines(*ws, records);
  // The letter's placeholders come from the FRECU2 area plus the claim lines. With more receipts
  // than the limit, [RECIBO2] carries the separate-sheet text and the listed slots are filled with
  // ten spaces.
  auto p = letterPlaceholders(communityData(ws->area("FRECU2")), lines, options);
  EXPECT_EQ(p["[RECIBO2]"], kSeparateSheet);
  EXPECT_EQ(p["[RECIBO1]"], std::string(10, ' '));
  EXPECT_EQ(p["[IMPORTER9]"], std::string(10, ' '));
}

TEST_F(Claims, LetterListsTheReceiptsUpToTheLimit) {
  struct Case {
    int receipts, cuantosR;
    bool separate;
  };
  // Each case is receipts against cuantosR. A separate sheet is expected only when receipts exceed
  // the limit: 12 > 9 and 4 > 3 do, while 9 = 9 and 3 = 3 are still listed.
  const std::vector<Case> cases = {{9, 9, false}, {12, 9, true}, {4, 3, true}, {3, 3, false}};
  int parcel = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.receipts) + " recibos, CuantosR " + std::to_string(c.cuantosR));
    const std::vector<uint32_t> records = receiptsOf("0002", c.receipts, parcel);
    // Parcels keep advancing across cases, so every case gets new receipts. Each letter is built
    // only from that case's records, even though they share member 0002.
    parcel += c.receipts;
    ClaimOptions options;
    options.cuantosR = c.cuantosR;
    options.importe2 = 3.5;
    auto p = letterPlaceholders(communityData(ws->area("FRECU2")), claimLines(*ws, records), options);
    EXPECT_EQ(p["[RECIBO2]"] == kSeparateSheet, c.separate);
    if (!c.separate) {
      EXPECT_EQ(p["[FECHA1]"], "01-03-2014");
      // A listed receipt reads as parcel/05/2014, e.g. "00001/05/2014", hence 13 characters. The
      // substr(5) below drops the five-digit parcel of the last listed one.
      EXPECT_EQ(p["[RECIBO1]"].size(), 13u);
      EXPECT_EQ(p["[IMPORTER1]"], "     10,00");
      EXPECT_EQ(p["[RECIBO" + std::to_string(c.receipts) + "]"].substr(5), "/05/2014");
      // Listed letters leave slots beyond the count as empty strings, unlike the ten spaces of the
      // separate-sheet case.
      if (c.receipts < 9) EXPECT_EQ(p["[RECIBO9]"], "");
    }
    char total[16];
    // The total is the receipts plus importe2: 12 receipts give 120.00 + 3.50, so "123,50" is
    // searched for.
    std::snprintf(total, sizeof total, "%d,50", c.receipts * 10 + 3);
    EXPECT_NE(p["[IMPORTET]"].find(total), std::string::npos) << p["[IMPORTET]"];
    EXPECT_NE(p["[IMPORTE2]"].find("3,50"), std::string::npos);
  }
}

TEST_F(Claims, SurchargeOnlyReceiptsClaimTheSurcharge) {
  const uint32_t r = addReceipt({"00007", "0004", "SOCIO 0004", 1, "", 20.00, store::makeDate(2014, 4, 2)});
  // Marking the receipt as surcharge-only needs a record lock; the flag and its 2.00 amount are
  // written between RLOCK and DBRUNLOCK.
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(r);
  ASSERT_TRUE(recibos.RLOCK());
  recibos.put("LRecargo", true);
  recibos.put("IRecargo", 2.00);
  recibos.DBRUNLOCK();
  addReceipt({"00008", "0004", "SOCIO 0004", 1, "", 20.00, store::makeDate(2014, 4, 2)});  // paid: not pending
  // Of the two receipts of member 0004, only the one with the surcharge flag is pending.
  EXPECT_EQ(pendingReceipts(*ws), (std::vector<uint32_t>{r}));
  const std::vector<ClaimLine> lines = claimLines(*ws, {r});
  ASSERT_EQ(lines.size(), 1u);
  // The claimed amount is the 2.00 surcharge, not the receipt's 20.00. The concept gains
  // "(Recargo)", and the receipt text joins parcel, period and concept.
  EXPECT_DOUBLE_EQ(lines[0].amount, 2.00);
  EXPECT_EQ(lines[0].recibo, "00007/05/2014    Riego (Recargo)");
  EXPECT_EQ(lines[0].concepto, "Riego (Recargo)");
}

TEST_F(Claims, EachRunOfAMemberIsOneClaim) {
  // The selection runs 0003, 0001, 0003. Member 0003 appears twice but not adjacently, so it forms
  // two runs and the call reports three claims with one detail page each.
  const uint32_t a = receiptsOf("0003", 1, 1).front(), b = receiptsOf("0001", 1, 2).front(),
                 c = receiptsOf("0003", 1, 3).front();
  PagesCanvas job;
  ClaimOptions options;  // letters wanted, but no template chosen
  EXPECT_EQ(IMPRIMERECLA(port, job, *ws, {a, b, c}, options, nullptr), 3);
  EXPECT_EQ(job.pages.size(), 3u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 3u) << "the missing template is told once per member";
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo).front().text, kNoTemplate);

  PagesCanvas none;
  // An empty selection prints nothing, returns 0 and ends with the message asking for at least one
  // receipt.
  EXPECT_EQ(IMPRIMERECLA(port, none, *ws, {}, options, nullptr), 0);
  EXPECT_TRUE(none.pages.empty());
  EXPECT_EQ(port.calls().back().text, "Debe seleccionar al menos un recibo");
}

// The letters printed by LibreOffice itself: a stand-in for its program
// hands the document LibreOffice was asked to print to the real LibreOffice,
// which turns it into a PDF instead of sending it to a printer, and
// pdftotext reads the letter back. One member's two receipts are listed;
// another's twelve send the detail page instead; the third letter of a
// member with accents keeps them.
TEST_F(Claims, LettersPrintedThroughLibreOfficeSayWhatTheMemberOwes) {
  const char* soffice = "/usr/bin/soffice";
  if (!std::filesystem::exists(soffice)) GTEST_SKIP() << "LibreOffice no está instalado (libreoffice-writer-nogui)";
  // The community address is set so that [DOMICILIOCOMUNIDAD] has a known value in the letters.
  setConfig([](store::WorkArea& f) { f.put("CoDomi", std::string("PLAZA MAYOR, 1")); });
  const std::vector<uint32_t> two = receiptsOf("0001", 2, 1);
  const std::vector<uint32_t> twelve = receiptsOf("0002", 12, 3);
  // The name is stored as CP1252. The third letter, read back as UTF-8 by pdftotext, must show the
  // same accented letters.
  const uint32_t accented = addReceipt({"00020", "0003", output::cp1252FromUtf8("NÚÑEZ DÍAZ JOSÉ"), 1, "", 7.25});
  std::vector<uint32_t> records = two;
  records.insert(records.end(), twelve.begin(), twelve.end());
  records.push_back(accented);

  canalix::testing::writeOdt(dir / "carta.odt",
           "<text:p>[NOMBRECOMUNIDAD] - [DOMICILIOCOMUNIDAD]</text:p>"
           "<text:p>Estimado socio [NUMEROSOCIO] [NOMBRE]:</text:p>"
           "<text:p>Le reclamamos <text:span text:style-name=\"T1\">[IMPORTE1]</text:span> euros, más [IMPORTE2]"
           " de gastos: [IMPORTET].</text:p>"
           "<text:p>1: [FECHA1] [RECIBO1] [IMPORTER1] [CONCEPTO1]</text:p>"
           "<text:p>2: [FECHA2] [RECIBO2] [IMPORTER2] [CONCEPTO2]</text:p>"
           "<text:p>3: [FECHA3] [RECIBO3] [IMPORTER3]</text:p>");
  const std::filesystem::path pdfs = dir / "pdf";
  std::filesystem::create_directories(pdfs);
  std::filesystem::create_directories(dir / "trabajo");
  const std::filesystem::path standIn = dir / "soffice";
  // The script skips the value after --pt, keeps any -env: argument as the profile, drops other
  // double-dash options and takes the last plain argument as the document. It then runs the real
  // soffice to convert that document to PDF in the pdf folder instead of printing.
  std::ofstream(standIn) << "#!/bin/sh\n"
                            "profile=''; file=''; skip=0\n"
                            "for a in \"$@\"; do\n"
                            "  if [ $skip = 1 ]; then skip=0; continue; fi\n"
                            "  case \"$a\" in --pt) skip=1 ;; -env:*) profile=\"$a\" ;; --*) ;; *) file=\"$a\" ;; esac\n"
                            "done\n"
                            "exec "
                         << soffice << " --headless --norestore \"$profile\" --convert-to pdf --outdir '"
                         << pdfs.string() << "' \"$file\"\n";
  ::chmod(standIn.c_str(), 0755);
  output::WordProcessorSetup setup;
  setup.workFolder = dir / "trabajo";
  setup.printer = "Oficina";
  setup.program = standIn;
  output::WordProcessor processor(port, setup);
  output::TWord word(processor);

  PagesCanvas job;
  ClaimOptions options;
  options.cuantosR = 9;
  options.importe2 = 6.00;
  options.letterTemplate = dir / "carta.odt";
  // Three members in three runs give three claims. The empty call list that follows shows no
  // message was raised along the way.
  EXPECT_EQ(IMPRIMERECLA(port, job, *ws, records, options, &word), 3);
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(job.pages.size(), 3u);

  const auto letter = [&](int n) {
    const std::filesystem::path pdf = pdfs / ("carta-" + std::to_string(n) + ".pdf");
    EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
    QProcess p;
    // pdftotext writes to standard output when given "-". Whitespace is then collapsed so line
    // breaks from the PDF layout do not affect the comparison.
    p.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    p.waitForFinished(30000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QRegularExpression("\\s+"), " ");
    return text.trimmed().toStdString();
  };
  EXPECT_EQ(letter(1),
            "COMUNIDAD DE REGANTES DE PRUEBA - PLAZA MAYOR, 1 Estimado socio 0001 SOCIO 0001: Le reclamamos 20,00 "
            "euros, más 6,00 de gastos: 26,00. 1: 01-03-2014 00001/05/2014 10,00 Riego 2: 01-03-2014 "
            "00002/05/2014 10,00 Riego 3:");
  // Twelve receipts exceed cuantosR of 9, so slot 1 is blank and slot 2 says the sheet is
  // attached. The total is 120,00 + 6,00 = 126,00.
  EXPECT_EQ(letter(2),
            "COMUNIDAD DE REGANTES DE PRUEBA - PLAZA MAYOR, 1 Estimado socio 0002 SOCIO 0002: Le reclamamos 120,00 "
            "euros, más 6,00 de gastos: 126,00. 1: 2: Se adjunta hoja aparte 3:");
  EXPECT_EQ(letter(3),
            "COMUNIDAD DE REGANTES DE PRUEBA - PLAZA MAYOR, 1 Estimado socio 0003 NÚÑEZ DÍAZ JOSÉ: Le reclamamos "
            "7,25 euros, más 6,00 de gastos: 13,25. 1: 01-03-2014 00020/05/2014 7,25 Riego 2: 3:");
  EXPECT_TRUE(std::filesystem::exists(dir / "carta.odt")) << "the template stays";
}

}  // namespace
}  // namespace canalix::collection
