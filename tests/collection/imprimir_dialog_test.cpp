// The receipts' print dialog as a user works it: the selection it is handed
// (or the current receipt), its title and count, the receipts printed to the
// preview in selection order, and its flags kept when it closes.
#include "collection/imprimir_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <optional>
#include "collection/receipts_browse.h"

#include "collection/receipts_browser.h"
#include "config/configuration.h"
#include "collection_fixture.h"
#include "common/data_dir.h"
#include "output/text_format.h"
#include "common/dialog_controls.h"
#include "ui/qt/browse_list.h"
#include "common/screenshot.h"
#include "output_qt/pdf_tools.h"
#include "ui/scripted_port.h"

namespace canalix::collection {
namespace {

// Fixture over a prepared data directory that leaves out CollectionDir's set-up, so the receipts
// here carry only the fields that the dialog's title, keys, totals and document names read.
class ImprimirDialogTest : public canalix::testing::DataDirTest {
 protected:
  // Appends a receipt of number 02 for 2014 with a fixed parcel name and returns its record
  // number. It releases and commits the record so that the dialog and later reads see it.
  uint32_t addReceipt(const char* parcel, const char* name) {
    store::WorkArea& r = ws->area("RECIBOS");
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(r.DBAPPEND());
    r.put("Numparcela", std::string(parcel));
    r.put("Parcela", std::string("HAZA DEL RIO"));
    r.put("NumRecibo", std::string("02"));
    r.put("Ano", std::string("2014"));
    r.put("Nombre", std::string(name));
    r.put("Pago", 1.0);
    // At 12.5 per receipt, two selected receipts add up to the 25,00 that the listing test looks
    // for in its PDF.
    r.put("ITotalyR", 12.5);
    r.DBRUNLOCK();
    r.DBCOMMIT();
    return r.RECNO();
  }
  // Finds a descendant by object name, or null when none matches. The tests dereference the
  // result, so they depend on the dialog naming its controls this way.
  template <typename T>
  T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
  }
  // Port that the dialog sends its messages through. Its dump() is printed when a job count check
  // fails, to show what the dialog said instead.
  ui::ScriptedPort port;
};

TEST_F(ImprimirDialogTest, ASelectionPrintsInItsOrderUnderOneDocumentName) {
  const uint32_t a = addReceipt("00001", "UNO");
  const uint32_t b = addReceipt("00002", "DOS");
  const uint32_t c = addReceipt("00003", "TRES");
  // PreviRe ticks the receipts' preview box, which is checked below, so the printed job reaches
  // the preview sink set by the test.
  setConfig([](store::WorkArea& f) { f.put("PreviRe", true); });
  // The browser's current receipt is b. Printing moves RECIBOS through the selection and must come
  // back to b, as the last check asserts.
  ws->area("RECIBOS").DBGOTO(b);
  // The keys are handed out of record order (c, a, b), so the list and the pages can be seen to
  // follow the handed order and not the table's.
  ImprimirDialog dialog(port, *ws, "Todos", {{"3 - TRES", c}, {"1 - UNO", a}, {"2 - DOS", b}});
  std::string document;
  int pages = 0;
  // The sink captures the job instead of showing it; its bool argument is ignored here.
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) {
    document = job.documentName();
    pages = job.pageCount();
  });
  dialog.show();
  EXPECT_EQ(child<QLabel>(dialog, "titleLabel")->text(), QStringLiteral("Recibos del año 2014"));
  EXPECT_EQ(child<QLabel>(dialog, "countLabel")->text(), QStringLiteral("3 recibos seleccionados"));
  auto* keys = child<QListWidget>(dialog, "keysList");
  ASSERT_EQ(keys->count(), 3);
  EXPECT_EQ(keys->item(0)->text(), QStringLiteral("3 - TRES"));
  EXPECT_TRUE(child<QCheckBox>(dialog, "previewReceiptsBox")->isChecked());
  canalix::testing::saveScreenshot(dialog, QStringLiteral("imprimir_dialog"));
  // Three selected receipts give one job of three pages, one page per receipt.
  QTest::mouseClick(child<QPushButton>(dialog, "receiptsButton"), Qt::LeftButton);
  EXPECT_EQ(pages, 3);
  // With more than one receipt, the name holds only the receipt number and year, 02-2014, and no
  // single receipt's data.
  EXPECT_EQ(document, "Varios recibos 02-2014");
  EXPECT_EQ(ws->area("RECIBOS").RECNO(), b) << "back on the browser's receipt";
}

TEST_F(ImprimirDialogTest, WithoutSelectionTheCurrentReceiptIsPrinted) {
  addReceipt("00001", "UNO");
  const uint32_t b = addReceipt("00002", "DOS");
  setConfig([](store::WorkArea& f) { f.put("PreviRe", true); });
  ws->area("RECIBOS").DBGOTO(b);
  // An empty selection makes the dialog fall back on RECIBOS' current record, here b.
  ImprimirDialog dialog(port, *ws, "Pendientes", {});
  std::string document;
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) { document = job.documentName(); });
  // With one receipt, the title names its number and year instead of the year alone.
  EXPECT_EQ(child<QLabel>(dialog, "titleLabel")->text(), QStringLiteral("Recibo 02/2014"));
  ASSERT_EQ(dialog.selection().size(), 1u);
  // The fallback key is the parcel number, a dash and the parcel name with its trailing blanks
  // kept. This differs from the browser's keys checked further down.
  EXPECT_EQ(dialog.selection()[0].key, "00002 - HAZA DEL RIO                            ");
  EXPECT_EQ(dialog.selection()[0].record, b);
  QTest::mouseClick(child<QPushButton>(dialog, "receiptsButton"), Qt::LeftButton);
  // A single receipt's document name joins parcel, receipt number, year and holder: 00002, 02,
  // 2014 and DOS.
  EXPECT_EQ(document, "Rec.00002-02-2014-DOS");
}

// The labels go to the receipts' holders with the labels' flags; the two
// yearly summaries cover the receipts' year with the summaries' flag, and
// RECIBOS is left scoped and placed as the browser had it.
TEST_F(ImprimirDialogTest, LabelsAndYearlySummariesPrintFromTheirButtons) {
  const uint32_t a = addReceipt("00001", "UNO");
  const uint32_t b = addReceipt("00002", "DOS");
  store::WorkArea& r = ws->area("RECIBOS");
  // The third receipt is moved to 2013. RLOCK is needed before put on an existing record.
  r.DBGOTO(addReceipt("00003", "TRES"));
  ASSERT_TRUE(r.RLOCK());
  r.put("Ano", std::string("2013"));
  r.DBRUNLOCK();
  r.DBCOMMIT();
  // Previews for labels and summaries, and no sender on the labels.
  setConfig([](store::WorkArea& f) {
    f.put("PrevisuC", true);
    f.put("PreviCu", true);
    f.put("Remite", false);
  });
  // The ANO2 order and FILTRADO for 2014 leave only receipts a and b in scope. The loop recounts
  // them after each button to see that the scope is given back.
  r.DBSETORDER(r.orderNumber("ANO2"));
  FILTRADO(r, 2014, true, "02");
  r.DBGOTO(b);
  ImprimirDialog dialog(port, *ws, "Todos", {{"2 - DOS", b}, {"1 - UNO", a}});
  std::vector<output::RecordedJob> jobs;
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) { jobs.push_back(std::move(job)); });
  dialog.show();
  // One button per case: the expected document name, its page count, and whether the PDF text must
  // hold the DESGLOSE heading.
  struct Case {
    const char* button;
    std::string document;
    int pages;
    bool breakdown;
  };
  // Both summary buttons give the same document name. Only the breakdown button adds DESGLOSE, so
  // the PDF text is what tells them apart.
  const std::vector<Case> cases = {
      {"labelsButton", "Señas postales", 2, false},
      {"summaryButton", "Resumen Anual 2014", 1, false},
      {"breakdownButton", "Resumen Anual 2014", 1, true},
  };
  for (const Case& c : cases) {
    // Cleared each round so that the size check counts only this button's job.
    jobs.clear();
    auto* button = child<QPushButton>(dialog, c.button);
    ASSERT_TRUE(button->isEnabled()) << c.button;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(jobs.size(), 1u) << c.button << port.dump();
    EXPECT_EQ(jobs[0].documentName(), c.document) << c.button;
    EXPECT_EQ(jobs[0].pageCount(), c.pages) << c.button;
    const std::filesystem::path pdf = dir / "imprimir.pdf";
    ASSERT_TRUE(output::writePdf(jobs[0], pdf));
    const QString text = output::testing::pdfPages(QString::fromStdString(pdf.string())).join("");
    EXPECT_EQ(text.contains("DESGLOSE"), c.breakdown) << c.button << text.toStdString();
    EXPECT_EQ(r.RECNO(), b) << c.button << ": back on the browser's receipt";
    int inScope = 0;
    // Walking from the top to Eof counts the records visible under the scope. This moves the
    // pointer, so DBGOTO(b) follows before the next round checks RECNO again.
    for (r.DBGOTOP(); !r.Eof(); r.DBSKIP()) ++inScope;
    EXPECT_EQ(inScope, 2) << c.button << ": the year's scope again";
    r.DBGOTO(b);
  }
}

// "Listado" opens the listing dialog over the same selection; its "Imprimir"
// prints the chosen columns of those receipts and keeps the options.
TEST_F(ImprimirDialogTest, TheListingButtonPrintsTheSelectedReceipts) {
  const uint32_t a = addReceipt("00001", "UNO");
  // Receipt 00002 is not selected; its reference must not appear in the listing.
  addReceipt("00002", "DOS");
  const uint32_t c = addReceipt("00003", "TRES");
  // Name and total columns start off, so the two clicks turn them on. The kept value checked at
  // the end then shows that the dialog stored the change.
  setConfig([](store::WorkArea& f) {
    f.put("PrevisuC4", true);
    f.put("LNombreS4", false);
    f.put("LTotal4", false);
  });
  ws->area("RECIBOS").DBGOTO(a);
  // The second key's text differs from the record's name UNO. The PDF still shows UNO, so the
  // listing prints from the records and not from the keys.
  ImprimirDialog dialog(port, *ws, "Todos", {{"3 - TRES", c}, {"1 - PEÑÓN", a}});
  std::vector<output::RecordedJob> jobs;
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) { jobs.push_back(std::move(job)); });
  dialog.show();
  auto* listing = child<QPushButton>(dialog, "listingButton");
  ASSERT_TRUE(listing->isEnabled());
  EXPECT_FALSE(listing->toolTip().contains(QStringLiteral("versión")));
  QString title, count, second;
  int keys = 0;
  // The listing dialog is modal and blocks the click below. A zero timer queued first runs inside
  // its event loop, where the dialog is the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* open = QApplication::activeModalWidget();
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->objectName(), QStringLiteral("LISTAREC"));
    title = open->windowTitle();
    count = child<QLabel>(*open, "count")->text();
    keys = child<QListWidget>(*open, "selection")->count();
    // Item 1 is the second handed key, which shows that the handed order is kept.
    second = child<QListWidget>(*open, "selection")->item(1)->text();
    canalix::testing::saveScreenshot(*open, QStringLiteral("listado_recibos_dialog"));
    // The user ticks the member's name and the total with surcharge.
    for (const char* name : {"LNombreS4", "LTotal4"}) {
      auto* box = child<QCheckBox>(*open, name);
      // Clicked near the left edge, where the check indicator is drawn, instead of at the widget's
      // centre.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // Printing closes the listing dialog and ends its modal loop, which lets the click on the
    // listing button return.
    QTest::mouseClick(child<QPushButton>(*open, "print"), Qt::LeftButton);
  });
  QTest::mouseClick(listing, Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("Imprimir Listado de recibos seleccionados"));
  EXPECT_EQ(count, QStringLiteral("2 recibos seleccionados"));
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(second, QStringLiteral("1 - PEÑÓN"));
  ASSERT_EQ(jobs.size(), 1u) << port.dump();
  EXPECT_EQ(jobs[0].documentName(), "Listado de RECIBOS");
  const std::filesystem::path pdf = dir / "listado.pdf";
  ASSERT_TRUE(output::writePdf(jobs[0], pdf));
  const QString text = output::testing::pdfPages(QString::fromStdString(pdf.string())).join("");
  EXPECT_TRUE(text.contains("00001/02/2014") && text.contains("UNO")) << text.toStdString();
  EXPECT_TRUE(text.contains("00003/02/2014") && text.contains("TRES"));
  EXPECT_FALSE(text.contains("00002/02/2014")) << "not selected";
  EXPECT_TRUE(text.contains("Total+Rec."));
  // Two receipts at 12.5 each total 25,00, printed with a decimal comma.
  EXPECT_TRUE(text.contains("25,00")) << "the total of the two receipts";
  EXPECT_EQ(ws->area("RECIBOS").RECNO(), a) << "back on the browser's receipt";
  // LTotal4 was stored false before the dialog opened and is now true.
  EXPECT_TRUE(config::configurationRecord(*ws).getLogical("LTotal4")) << "the options are kept";
}

// The labels' sender flag prints the community's name in the corner.
TEST_F(ImprimirDialogTest, TheSenderFlagReachesTheLabels) {
  const uint32_t a = addReceipt("00001", "UNO");
  setConfig([](store::WorkArea& f) {
    f.put("PrevisuC", true);
    // With Remite on, the sender box starts ticked for the first labels job.
    f.put("Remite", true);
  });
  ImprimirDialog dialog(port, *ws, "Todos", {{"1 - UNO", a}});
  std::optional<output::RecordedJob> previewed;
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) { previewed.emplace(std::move(job)); });
  QTest::mouseClick(child<QPushButton>(dialog, "labelsButton"), Qt::LeftButton);
  ASSERT_TRUE(previewed);
  std::optional<output::RecordedJob> without;
  // Unticking the box in the open dialog makes the second job print without the sender, with
  // nothing else changed.
  child<QCheckBox>(dialog, "senderBox")->setChecked(false);
  dialog.setPreviewSink([&](output::RecordedJob&& job, bool) { without.emplace(std::move(job)); });
  QTest::mouseClick(child<QPushButton>(dialog, "labelsButton"), Qt::LeftButton);
  ASSERT_TRUE(without);
  // Writes a job to a PDF in the data directory and returns the text of all its pages joined.
  const auto text = [this](const output::RecordedJob& job, const char* name) {
    const std::filesystem::path pdf = dir / name;
    EXPECT_TRUE(output::writePdf(job, pdf));
    return output::testing::pdfPages(QString::fromStdString(pdf.string())).join("");
  };
  // Both jobs print the holder's name. Only the amount of text differs, since the sender adds
  // lines.
  const QString with = text(*previewed, "con.pdf"), plain = text(*without, "sin.pdf");
  if (!qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty())
    output::writePdf(*previewed, qEnvironmentVariable("CANALIX_SCREENSHOTS").toStdString() + "/etiquetas.pdf");
  EXPECT_TRUE(with.contains("UNO") && plain.contains("UNO")) << with.toStdString();
  EXPECT_GT(with.size(), plain.size()) << "the sender adds the community's lines";
}

TEST_F(ImprimirDialogTest, TheFourFlagsAreKeptWhenTheDialogCloses) {
  addReceipt("00001", "UNO");
  {
    // The dialog lives inside a block, so it is closed and destroyed before the flags are read
    // back.
    ImprimirDialog dialog(port, *ws, "Todos", {});
    dialog.show();
    // On the box itself, as a user clicks a check box.
    for (const char* name : {"previewSummariesBox", "senderBox"}) {
      auto* box = child<QCheckBox>(dialog, name);
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    QTest::mouseClick(child<QPushButton>(dialog, "exitButton"), Qt::LeftButton);
  }
  // The flags are read back from storage after the two boxes were toggled and the dialog closed
  // with its exit button.
  EXPECT_EQ(readPrintFlags(*ws), (PrintFlags{false, true, false, true}));
}

}  // namespace
}  // namespace canalix::collection

namespace canalix::collection {
namespace {

// CollectionDir with two receipts of number 02 for 2014, parcels 00002 and 00003, for the browser
// to select from.
class BrowserPrint : public testing::CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    // ReceiptRow fields in order: parcel, member, name, pago, account, total, payment date, BIC
    // and receipt number. The year keeps its default, 2014.
    addReceipt({"00002", "   2", "DOS", 1, "", 30.00, {}, {}, "02"});
    addReceipt({"00003", "   3", "TRES", 3, "", 40.00, {}, {}, "02"});
  }
};

// The browser's "Imprimir" hands its selection to the print dialog; a
// selection of one receipt is emptied afterwards, a larger one kept.
TEST_F(BrowserPrint, TheBrowsersSelectionReachesThePrintDialog) {
  ReceiptsBrowser b(port, *ws, 2014, " Gestión de Comunidad de Regantes");
  canalix::testing::showActive(b);
  std::vector<std::vector<SelectedReceipt>> seen;
  // Must be armed before each click. It queues a check that runs inside the print dialog's modal
  // loop, records the selection the dialog was given and rejects it, so the click returns.
  const auto closeWhenOpen = [&seen] {
    QTimer::singleShot(0, [&seen] {
      auto* dialog = qobject_cast<ImprimirDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen.push_back(dialog->selection());
      dialog->reject();
    });
  };
  b.list()->setFocus();
  // Space marks the current row, giving a selection of one.
  QTest::keyClick(b.list(), Qt::Key_Space);
  ASSERT_EQ(b.selection().size(), 1u);
  closeWhenOpen();
  b.button(ReceiptsBrowser::Button::kPrint)->click();
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].size(), 1u);
  // The browser's keys are built as receipt number, parcel and parcel name padded to 40, which is
  // unlike the dialog's own fallback key.
  EXPECT_EQ(seen[0][0].key, "02-00002-" + output::PADR("El Pago", 40));
  // A one-receipt selection is emptied once the dialog is done.
  EXPECT_TRUE(b.selection().empty());

  b.button(ReceiptsBrowser::Button::kSelectAll)->click();
  ASSERT_EQ(b.selection().size(), 2u);
  closeWhenOpen();
  b.button(ReceiptsBrowser::Button::kPrint)->click();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].size(), 2u);
  // A selection of two is kept after printing.
  EXPECT_EQ(b.selection().size(), 2u);
}

}  // namespace
}  // namespace canalix::collection
