// The print dialogs of the members browser as a user meets them: opened from
// the browser's buttons, ticked, typed into and pressed; the printouts caught
// on their way to the preview and read back as a PDF.
#include "members/member_print_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "common/screenshot.h"
#include "members/account_sepa_dialog.h"
#include "members/annual_summary.h"
#include "members/mail_merge.h"
#include "members/member_fixture.h"
#include "members/member_listing_dialog.h"
#include "members/members_browser.h"
#include "members/receipt_print_dialog.h"
#include "config/configuration.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "output_qt/pdf_tools.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/edit_field.h"

namespace canalix::members {
namespace {

using Button = MembersBrowser::Button;
using output::testing::pdfPages;

// Runs `act` on the modal dialog the next action opens, once it is shown.
void onModal(std::function<void(QDialog&)> act) {
  // The zero-delay timer runs the action from the event loop of the modal dialog that the
  // following click opens. The caller must therefore call this before that click, which blocks
  // until the dialog closes. The ASSERT leaves only the lambda, so when no modal is found `act`
  // never runs and the caller's seen flag stays false.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

template <typename T = QWidget>
T* child(QWidget& d, const char* name) {
  // findChild searches all descendants by objectName. A missing widget gives a failure naming it,
  // plus a null return the callers check or dereference.
  T* w = d.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Clicks a button; a check box or radio button on its box, where the user aims.
void click(QWidget& d, const char* name) {
  QAbstractButton* b = child<QAbstractButton>(d, name);
  if (!b) return;
  const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
  // For a box, the click lands 8 pixels from the left edge at half height; any other button is
  // clicked at its centre.
  QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(8, b->height() / 2) : b->rect().center());
  // Lets slots queued by the click run before the caller looks at the result.
  QApplication::processEvents();
}

class MemberPrintDialogTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", std::string("C.R. LA ACEQUIA"));
      f.put("PrevisuC", true);
      // PreviCuSo starts ticked so that the receipt test can untick it and see false stored.
      f.put("PreviCuSo", true);
      f.put("AltaReci", true);
    });
    alonso = addMember("   1", "ALONSO RUIZ ANA", false, [](store::WorkArea& s) {
      s.put("Votos", std::string("  2"));
      s.put("Domicilio", std::string("C/ REAL, 5"));
    });
    blanco = addMember("   2", "BLANCO GIL LUIS", false, [](store::WorkArea& s) { s.put("Votos", std::string("  4")); });
  }
  // Where previews go in these tests: kept, then read back as a PDF.
  output::TPrinter::PreviewSink sink() {
    // Keeps the recorded job instead of showing it. A later preview replaces an earlier one, so
    // previewedText reads the latest.
    return [this](output::RecordedJob&& job, bool) { previewed.emplace(std::move(job)); };
  }
  QStringList previewedText() {
    EXPECT_TRUE(previewed) << "nothing previewed";
    if (!previewed) return {};
    // One file for every call, overwritten each time.
    const std::filesystem::path pdf = dir / "vista.pdf";
    EXPECT_TRUE(output::writePdf(*previewed, pdf));
    return pdfPages(QString::fromStdString(pdf.string()));
  }
  // A separate read-only workspace, so this shows the committed Marca flag as another copy would
  // see it.
  bool marked(uint32_t recno) {
    auto r = reader("SOCIOS");
    r.area->DBGOTO(recno);
    return r.area->getLogical("Marca");
  }
  uint32_t alonso = 0, blanco = 0;
  std::optional<output::RecordedJob> previewed;
};

TEST_F(MemberPrintDialogTest, WithNothingChosenTheBrowserPrintsTheCurrentMemberAndForgetsHim) {
  // With nothing selected, the print button works on the browser's current record, the first in
  // its order, which is Alonso.
  MembersBrowser browser(port, *ws, 2014, "");
  browser.show();
  bool seen = false;
  onModal([&](QDialog& d) {
    seen = true;
    EXPECT_EQ(d.objectName(), "IMPRIMIRSO");
    EXPECT_EQ(child<QLabel>(d, "count")->text(), "1 socios seleccionados");
    ASSERT_EQ(child<QListWidget>(d, "selection")->count(), 1);
    EXPECT_EQ(child<QListWidget>(d, "selection")->item(0)->text(), QString("   1-") + "ALONSO RUIZ ANA" + QString(30, ' '));
    EXPECT_TRUE(child<QLineEdit>(d, "RutaDoc")->isReadOnly());
    canalix::testing::saveScreenshot(d, "IMPRIMIRSO");
    click(d, "Remite");
    click(d, "PreWord");
    click(d, "exit");
  });
  // This click returns only after the dialog is closed by the onModal action's click on exit.
  QTest::mouseClick(browser.button(Button::kMemberPrint), Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(browser.selection().empty()) << "a selection of one is cleared afterwards";
  const MemberPrintOptions o = readMemberPrintOptions(*ws);
  // The three ticks were stored when exit closed the dialog.
  EXPECT_TRUE(o.sender && o.showWord && o.preview) << "kept when the dialog closes";
}

TEST_F(MemberPrintDialogTest, TheListingChosenInItsDialogGoesToThePreviewAndItsOptionsAreKept) {
  // The display lines and record numbers are parallel lists, one entry for each selected member.
  MemberPrintDialog d(port, *ws, {"   1-ALONSO RUIZ ANA", "   2-BLANCO GIL LUIS"}, {alonso, blanco});
  d.setPreviewSink(sink());
  d.show();
  bool seen = false;
  onModal([&](QDialog& l) {
    seen = true;
    EXPECT_EQ(l.objectName(), "LISTACLI");
    EXPECT_EQ(l.windowTitle(), "Imprimir Listado de socios seleccionados");
    EXPECT_EQ(child<QLabel>(l, "count")->text(), "2 socios seleccionados");
    // The marks are set while the nested listing dialog is open and checked cleared once it has
    // printed.
    EXPECT_TRUE(marked(alonso) && marked(blanco)) << "marked while the dialog is open";
    EXPECT_TRUE(child<QRadioButton>(l, "layout1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(l, "LDni")->isEnabled()) << "columns only for layout 2";
    click(l, "layout2");
    EXPECT_TRUE(child<QCheckBox>(l, "LDni")->isEnabled());
    click(l, "LDomi");
    click(l, "LNomb");
    auto* title = child<ui::EditField>(l, "LTitu");
    // The click places the cursor in the field. Tab then leaves it, so the typed title is taken
    // before print is pressed.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(4, title->height() / 2));
    QTest::keyClicks(title, "ASAMBLEA");
    QTest::keyClick(title, Qt::Key_Tab);
    canalix::testing::saveScreenshot(l, "LISTACLI");
    click(l, "print");
  });
  // Opens the LISTACLI modal that the queued action drives; the print goes to the sink set above.
  click(d, "listing");
  ASSERT_TRUE(seen);
  const QString page = previewedText().join("");
  EXPECT_TRUE(page.contains("ASAMBLEA")) << page.toStdString();
  EXPECT_TRUE(page.contains("ALONSO RUIZ ANA") && page.contains("BLANCO GIL LUIS"));
  EXPECT_TRUE(page.contains("C/ REAL, 5")) << "the address column ticked";
  EXPECT_FALSE(marked(alonso) || marked(blanco)) << "marks cleared after the listing";
  // An empty date is enough here: only the stored title and the address tick are checked.
  const ListingOptions kept = readListingOptions(*ws, {});
  EXPECT_TRUE(output::RTRIM(kept.title) == "ASAMBLEA" && kept.address);
}

TEST_F(MemberPrintDialogTest, AddressPagesTheMergeDocumentAndAMissingOne) {
  MemberPrintDialog d(port, *ws, {"   1-A", "   2-B"}, {alonso, blanco});
  d.setPreviewSink(sink());
  d.show();
  // Address pages need no further dialog and go straight to the preview sink.
  click(d, "addresses");
  EXPECT_EQ(previewedText().size(), 2) << "one page a member";

  // The next file question on the port answers with this path, a file that does not exist.
  port.answerFile(dir / "no-existe.odt");
  click(d, "chooseDocument");
  EXPECT_EQ(ui::fromQt(child<QLineEdit>(d, "RutaDoc")->text()), (dir / "no-existe.odt").string());
  // Cleared so that only the merge's message is counted.
  port.clear();
  click(d, "merge");
  ASSERT_EQ(port.calls().size(), 1u) << port.dump();
  EXPECT_EQ(port.calls()[0].text, kNoMergeDocument);
  d.reject();
  // The chosen path is in the configuration even though the dialog was rejected.
  EXPECT_EQ(readMemberPrintOptions(*ws).document, (dir / "no-existe.odt").string());
}

TEST_F(MemberPrintDialogTest, TheReceiptDialogPrintsTheParcelsAnnualSummary) {
  store::WorkArea& r = ws->area("RECIBOS");
  // Each receipt splits `total` as ITotalyR = total, ITotal = total - recargo and IConsumo = total
  // - recargo - 10 maintenance. For receipt 02 that is 110, 100 and 90.
  const auto receipt = [&](const char* number, double total, double recargo, store::Date paid, bool owed) {
    ASSERT_TRUE(r.DBAPPEND());
    r.put("Numparcela", std::string("00001"));
    r.put("NumSocio", std::string("   1"));
    r.put("Nombre", std::string("ALONSO RUIZ ANA"));
    r.put("Parcela", std::string("La Vega"));
    r.put("Ano", std::string("2014"));
    r.put("NumRecibo", std::string(number));
    r.put("FEmision", store::makeDate(2014, 4, 1));
    r.put("Consumo", 150.0);
    r.put("LSobre1", 20.0);
    r.put("IManteni", 10.0);
    r.put("IConsumo", total - recargo - 10.0);
    r.put("IRecargo", recargo);
    r.put("ITotal", total - recargo);
    r.put("ITotalyR", total);
    r.put("FPago", paid);
    r.put("LRecargo", owed);
    r.DBRUNLOCK();
    r.DBCOMMIT();
  };
  // Totals: 45 + 110 + 60 = 215. Pending: 60 from receipt 03, which has no payment date, plus the
  // 10 surcharge of receipt 02, which is still owed, giving 70. Receipt 01's payment date appears
  // as 02-05-14.
  receipt("01", 45.00, 0, store::makeDate(2014, 5, 2), false);
  receipt("02", 110.00, 10.00, store::makeDate(2014, 9, 2), true);
  receipt("03", 60.00, 0, {}, false);
  // Leaves RECIBOS on receipt 01, which the dialog's receipt label shows.
  r.DBGOTO(1);
  ReceiptPrintDialog d(port, *ws, {1});
  d.setPreviewSink(sink());
  d.show();
  EXPECT_EQ(d.windowTitle(), "00001 - La Vega");
  EXPECT_EQ(child<QLabel>(d, "receipt")->text(), "Recibo 01/2014");
  canalix::testing::saveScreenshot(d, "IMPRIMIRS");
  click(d, "printSummary");
  ASSERT_TRUE(previewed);
  ASSERT_EQ(previewed->pageCount(), 1);
  EXPECT_TRUE(previewed->pages()[0].geometry.landscape());
  const QString page = previewedText().join("");
  // Keeps a copy of the summary only when the variable names a directory.
  if (!qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty())
    output::writePdf(*previewed, qEnvironmentVariable("CANALIX_SCREENSHOTS").toStdString() + "/resumen.pdf");
  EXPECT_TRUE(page.contains("Año 2014")) << page.toStdString();
  EXPECT_TRUE(page.contains("Pte. Rec.") && page.contains("Pte. Pago") && page.contains("02-05-14"));
  EXPECT_TRUE(page.contains("TOTALES"));
  EXPECT_TRUE(page.contains("215.00")) << "the total of the three";
  EXPECT_TRUE(page.contains("70.00")) << "pending: 60.00 unpaid and the 10.00 surcharge owed";
  EXPECT_TRUE(page.contains("390")) << "consumption totalled";

  port.clear();
  // This button only shows a message, the single port call checked.
  click(d, "printReceipts");
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].text, "Esta opción estará disponible en una próxima versión de CANALIX.");
  click(d, "PreviCuSo");
  click(d, "exit");
  // PreviCuSo was ticked in SetUp. The click unticks it, and exit stores the new value.
  EXPECT_FALSE(config::configurationRecord(*ws).getLogical("PreviCuSo")) << "kept on closing";
}

TEST_F(MemberPrintDialogTest, TheBrowsersReceiptButtonOpensTheReceiptPrintDialog) {
  // A parcel and one of its receipts, so the browser's receipt button has a receipt to open.
  store::WorkArea& p = ws->area("PARCELAS");
  ASSERT_TRUE(p.DBAPPEND());
  p.put("Numparcela", std::string("00001"));
  p.put("NumSocio", std::string("   1"));
  p.put("Parcela", std::string("La Vega"));
  p.DBRUNLOCK();
  p.DBCOMMIT();
  store::WorkArea& r = ws->area("RECIBOS");
  ASSERT_TRUE(r.DBAPPEND());
  r.put("Numparcela", std::string("00001"));
  r.put("NumSocio", std::string("   1"));
  r.put("Parcela", std::string("La Vega"));
  r.put("Ano", std::string("2014"));
  r.put("NumRecibo", std::string("02"));
  r.DBRUNLOCK();
  r.DBCOMMIT();
  MembersBrowser browser(port, *ws, 2014, "");
  browser.show();
  bool seen = false;
  onModal([&](QDialog& d) {
    seen = true;
    EXPECT_EQ(d.objectName(), "IMPRIMIRS");
    EXPECT_EQ(d.windowTitle(), "00001 - La Vega");
    EXPECT_EQ(child<QLabel>(d, "receipt")->text(), "Recibo 02/2014");
    click(d, "exit");
  });
  QTest::mouseClick(browser.button(Button::kReceiptPrint), Qt::LeftButton);
  EXPECT_TRUE(seen);
  // After the dialog closes, RECIBOS is still on the same receipt.
  EXPECT_EQ(ws->area("RECIBOS").getText("NumRecibo"), "02") << "the receipts list keeps its receipt";
}

TEST_F(MemberPrintDialogTest, AParcelWhoseReceiptsAreAllPaidEndsWithPagado) {
  store::WorkArea& r = ws->area("RECIBOS");
  ASSERT_TRUE(r.DBAPPEND());
  r.put("Numparcela", std::string("00002"));
  r.put("Ano", std::string("2013"));
  r.put("NumRecibo", std::string("01"));
  r.put("ITotalyR", 45.0);
  r.put("FPago", store::makeDate(2013, 5, 2));
  r.DBRUNLOCK();
  r.DBCOMMIT();
  const std::filesystem::path pdf = dir / "resumen.pdf";
  ASSERT_EQ(output::printJobToPdf(port, "Resumen Anual ", [&](output::PageCanvas& job) {
              // Called directly, with no dialog: parcel 00002 has one receipt in 2013, paid, and
              // none in 2014, where the job ends with no pages.
              IMPRIMESOCUADRO(job, *ws, "2013", "00002");
            }, pdf), output::PdfJobResult::kWritten);
  EXPECT_TRUE(pdfPages(QString::fromStdString(pdf.string())).join("").contains("Pagado"));
  EXPECT_EQ(output::printJobToPdf(port, "Resumen Anual ", [&](output::PageCanvas& job) {
              IMPRIMESOCUADRO(job, *ws, "2014", "00002");
            }, pdf), output::PdfJobResult::kNoPages) << "no receipt that year";
}

}  // namespace
}  // namespace canalix::members
