// The parcel listing: the current parcel printed alone when nothing is
// selected and unmarked afterwards, the three layouts written to PDF and
// read back, the options kept.
#include "billing/parcel_listing.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QTest>

#include <QProcess>
#include <QRegularExpression>

#include "billing/parcel_listing_dialog.h"
#include "billing_fixture.h"
#include "common/screenshot.h"
#include "output/page_printer_qt.h"
#include "output/print_job_qt.h"

namespace canalix::billing::testing {
namespace {

// Runs pdftotext with -layout, so each printed line stays one text line, and "-" as the output, so
// the text arrives on standard output; it waits up to 30 seconds and decodes the output as UTF-8.
// If the tool is absent or fails, the result is empty and the later contains checks fail rather
// than the test crashing.
QString pdfText(const std::filesystem::path& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Adds a second parcel 00002 of member 1 to the fixture's parcel 00001, orders PARCELAS by number
// and stands on 00001. With nothing selected, the listing prints this current parcel.
class Listing : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    // Sets the community name that the tests look for in the printed header.
    setConfig([](store::WorkArea& f) { f.put("CoNombre", std::string("C.R. DE PRUEBA")); });
    second = addParcel("00002", "   1", 4.25);
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBSETORDER(p.orderNumber("NUMPARCELA"));
    p.DBGOTO(parcel);
  }
  // Runs REPORTEPAR inside a PDF job named kListingDocument, writing into the scratch directory,
  // and expects kWritten. When CANALIX_SCREENSHOTS is set, it also copies the PDF into that
  // folder, overwriting any earlier copy.
  std::filesystem::path print(const ListingOptions& o, const std::string& name) {
    const std::filesystem::path pdf = dir / (name + ".pdf");
    const auto result = output::printJobToPdf(
        port, std::string(kListingDocument), [&](output::PageCanvas& job) { REPORTEPAR(job, port, *ws, o); }, pdf);
    EXPECT_EQ(result, output::PdfJobResult::kWritten) << port.dump();
    if (const char* keep = std::getenv("CANALIX_SCREENSHOTS"))
      std::filesystem::copy_file(pdf, std::filesystem::path(keep) / (name + ".pdf"),
                                 std::filesystem::copy_options::overwrite_existing);
    return pdf;
  }
  uint32_t second = 0;
};

TEST_F(Listing, NoSelectionPrintsTheCurrentParcelAloneAndLeavesNoMark) {
  store::WorkArea& p = ws->area("PARCELAS");
  // An empty selection marks only the current record, so the count is 1.
  EXPECT_EQ(markParcels(port, p, {}, noWait), 1);
  ListingOptions o = readListingOptions(*ws);
  o.layout = 3;
  // Every column is turned on first, so only the four switched off below are left out.
  for (bool& c : o.column) c = true;
  // The dates, the blank column and the member name off: the rest fits a landscape sheet.
  o.column[1] = o.column[6] = o.column[8] = o.column[11] = false;
  o.title = "PARCELAS DEL PAGO";
  // The date appears after the title as 15-03-2014, which the check on the header text expects.
  o.date = store::makeDate(2014, 3, 15);
  const QString text = pdfText(print(o, "listado-parcelas-3"));
  EXPECT_TRUE(text.contains("PARCELAS DEL PAGO 15-03-2014")) << text.toStdString();
  EXPECT_TRUE(text.contains("C.R. DE PRUEBA"));
  EXPECT_TRUE(text.contains("00001"));
  // 00002 is absent because only the current parcel carried the mark.
  EXPECT_FALSE(text.contains("00002")) << "only the marked parcel";
  // The regular expression allows any number of spaces between the label and the page number.
  EXPECT_TRUE(text.contains(QRegularExpression("Página: +1"))) << text.toStdString();
  // clearMarks takes the mark off. The next line checks this through a second workspace, as
  // another copy of the program would see it, and the last line checks that the current record is
  // not moved.
  clearMarks(port, p, noWait);
  EXPECT_FALSE(read("PARCELAS", parcel)->getLogical("Marca"));
  EXPECT_EQ(p.RECNO(), parcel);
}

TEST_F(Listing, ReadingAndNotesSheetsAndOptionsKept) {
  store::WorkArea& p = ws->area("PARCELAS");
  // Two record numbers are given, so two parcels are marked.
  EXPECT_EQ(markParcels(port, p, {parcel, second}, noWait), 2);
  ListingOptions o = readListingOptions(*ws);
  o.grid = true;
  o.doubleSpacing = true;
  o.title = "HOJA DE LECTURAS";
  o.layout = 1;
  // Layout 1 with grid and double spacing must show both marked parcels.
  const QString sheet = pdfText(print(o, "listado-parcelas-1"));
  EXPECT_TRUE(sheet.contains("00001") && sheet.contains("00002")) << sheet.toStdString();
  o.layout = 2;
  o.grid = false;
  // Layout 2 with the grid off; its text includes the parcel name field.
  const QString notes = pdfText(print(o, "listado-parcelas-2"));
  EXPECT_TRUE(notes.contains("El Pago Alto"));
  // Stores the options in FRECU2; LTitu2 is compared on its first 16 characters because the stored
  // field is padded beyond the title's length.
  EXPECT_TRUE(storeListingOptions(port, *ws, o, noWait));
  EXPECT_TRUE(read("FRECU2", 1)->getLogical("LDoble2"));
  EXPECT_EQ(read("FRECU2", 1)->getText("LTitu2").substr(0, 16), "HOJA DE LECTURAS");
  clearMarks(port, p, noWait);
}

// Layout 1 leaves column box 0 disabled. Clicking layout 3 enables it, and options() then reports
// layout 3. The click lands near the left edge at mid height.
TEST_F(Listing, DialogEnablesColumnsForTheChosenLayoutOnly) {
  ListingOptions o = readListingOptions(*ws);
  o.layout = 1;
  ParcelListingDialog dialog(o, {"00001-El Pago Alto"}, nullptr);
  dialog.show();
  EXPECT_FALSE(dialog.columnBox(0)->isEnabled());
  QTest::mouseClick(dialog.layoutButton(3), Qt::LeftButton, {}, QPoint(6, dialog.layoutButton(3)->height() / 2));
  EXPECT_TRUE(dialog.columnBox(0)->isEnabled());
  EXPECT_EQ(dialog.options().layout, 3);
  canalix::testing::saveScreenshot(dialog, "listapar");
}

// The user leaves "Previsualizar" as the dialog offers it or clicks it off,
// then presses "    Imprimir": with the preview the pages open in it; without
// it they go straight to the printer (here none is installed, so the
// system's message and no preview), and no parcel stays marked either way.
TEST_F(Listing, WithoutPreviewTheListingGoesToThePrinter) {
  // Each case gives the stored preview choice, whether the user clicks the box and whether a
  // preview is expected. A stored choice clicked off, or a choice stored off, sends the pages to
  // the printer.
  struct Case {
    bool previewStored;
    bool clickPreview;
    bool previewed;
  };
  const std::vector<Case> cases = {{true, false, true}, {true, true, false}, {false, false, false}};
  // With no printers simulated, the printer path ends in the no-printer message. The simulation is
  // switched back off after the loop.
  output::simulateNoPrinters(true);
  for (const Case& c : cases) {
    setConfig([&](store::WorkArea& f) { f.put("PrevisuC2", c.previewStored); });
    port.clear();
    // The zero-delay timer runs the lambda once IMPREPAR's modal dialog is turning events, since
    // IMPREPAR does not return until the dialog closes.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<ParcelListingDialog*>(QApplication::activeModalWidget());
      // An ASSERT here only leaves the lambda, not the test.
      ASSERT_NE(d, nullptr);
      QCheckBox* preview = nullptr;
      for (QCheckBox* b : d->findChildren<QCheckBox*>())
        if (b->text() == "Previsualizar") preview = b;
      ASSERT_NE(preview, nullptr);
      if (c.clickPreview) QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(6, preview->height() / 2));
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == "    Imprimir") QTest::mouseClick(b, Qt::LeftButton);
    });
    std::optional<output::RecordedJob> previewed;
    // The preview callback keeps the recorded job; if it is never called, previewed stays empty.
    IMPREPAR(nullptr, port, *ws, {}, {}, [&](output::RecordedJob&& job, bool) { previewed.emplace(std::move(job)); });
    EXPECT_EQ(previewed.has_value(), c.previewed) << port.dump();
    if (c.previewed) {
      EXPECT_EQ(previewed->documentName(), std::string(kListingDocument));
      EXPECT_EQ(previewed->pageCount(), 1);
      EXPECT_EQ(port.dump().find("stop"), std::string::npos) << port.dump();
    } else {
      // Without a preview, the only port call is the no-printer message.
      ASSERT_EQ(port.calls().size(), 1u) << port.dump();
      EXPECT_EQ(port.calls()[0].text, output::kNoPrinterText);
    }
    // In every case, the stored PrevisuC2 ends up equal to whether a preview was shown.
    EXPECT_EQ(read("FRECU2", 1)->getLogical("PrevisuC2"), c.previewed) << "the choice is kept";
    EXPECT_FALSE(read("PARCELAS", parcel)->getLogical("Marca"));
  }
  output::simulateNoPrinters(false);
}

}  // namespace
}  // namespace canalix::billing::testing
