// The page printer as the listings use it: pages drawn in centimetres, recorded
// for the preview, rendered back to images whose ink is measured.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QTemporaryDir>
#include <climits>
#include <filesystem>

#include "output/page_printer_qt.h"
#include "print_job.h"

namespace canalix::output {
namespace {

using testing::inkBounds;
using testing::PreviewJob;
using testing::renderSheet;
using testing::sheetPixel;

// The resolution that sheetPixel converts centimetres with when the rendered sheets are measured.
// At 150 per inch a centimetre is about 59 pixels (150 / 2.54).
constexpr int kDpi = 150;

// Align codes as CmSay takes them here: 0 is left, 1 is right and 2 is centred. With a width of 0
// there is no cell, so the text is placed against its column alone.
TEST(TPrinter, SayWithoutWidthAlignsOnItsColumn) {
  const PrintFont font{"Arial", 12, false, false};
  // Each case checks only one edge of the ink; the other is set to -1 and skipped.
  struct Case {
    int align;
    double colCm;
    std::string text;
    int expectedLeftCm100;   // where the ink starts, hundredths of cm from the corner; -1: unchecked
    int expectedRightCm100;  // where it ends
    const char* why;
  };
  // In the third case the long text, right-aligned on 1 cm, would begin left of the paper. The
  // expected left edge of 50 hundredths shows it is pushed to the printable edge instead of being
  // cut.
  const Case cases[] = {
      {0, 3.0, "Comunidad de Regantes", 300, -1, "left: starts at the column"},
      {1, 8.3, "Total recibos: 1.234,56", -1, 830, "right: ends exactly at the column"},
      {1, 1.0, "Un texto bastante más largo que el margen", 50, -1,
       "wider than the room to the printable edge: starts at the edge (0.5 cm margin)"},
  };
  for (const Case& c : cases) {
    // A fresh job for each case, so that each rendered sheet carries only that case's text.
    PreviewJob job;
    job.printer.StartPage();
    // The arguments are the row and column in cm, the text, the font, a width of 0, ink,
    // background and align.
    job.printer.CmSay(5, c.colCm, c.text, &font, 0, kBlack, kTransparent, c.align);
    job.printer.EndPage();
    const QImage sheet = renderSheet(job.end().pages().at(0));
    // inkBounds is the rectangle that the non-white pixels cover; an empty rectangle means nothing
    // was drawn.
    const QRect ink = inkBounds(sheet);
    ASSERT_FALSE(ink.isEmpty()) << c.why;
    // Glyphs keep a pixel or two of side bearing inside their advance.
    if (c.expectedLeftCm100 >= 0) {
      // For example, 300 hundredths is 3 cm, and sheetPixel(3, 150) is about 177. The ink may land
      // up to 3 pixels either side.
      EXPECT_NEAR(ink.left(), sheetPixel(c.expectedLeftCm100 / 100.0, kDpi), 3) << c.why;
    }
    if (c.expectedRightCm100 >= 0) {
      // 830 hundredths is 8.3 cm, about 490 pixels (8.3 / 2.54 × 150 = 490.2).
      EXPECT_NEAR(ink.right(), sheetPixel(c.expectedRightCm100 / 100.0, kDpi), 3) << c.why;
      // The near check allows either side, but this one caps overrun. Right-aligned ink may fall
      // short of its column by the side bearing, yet never pass it by more than a pixel.
      EXPECT_LE(ink.right(), sheetPixel(c.expectedRightCm100 / 100.0, kDpi) + 1) << c.why;
    }
    // The row is the top of the text's cell, and glyph ink starts some way below it. That is why
    // the slack here is 12 pixels against 3 for the columns.
    EXPECT_NEAR(ink.top(), sheetPixel(5, kDpi), 12) << "the cell's top is the row: " << c.why;
  }
}

// A picture keeps no state change that matched the recording painter's
// defaults (a black pen, no brush): played over a painter left white by the
// preview's own drawing, its black text and line must still show.
TEST(TPrinter, RecordedPageIgnoresTheStateOfThePainterItIsPlayedOn) {
  const PrintFont font{"Arial", 14, true, false};
  PreviewJob job;
  job.printer.StartPage();
  // Align 2 centres the bold title on 10.5 cm.
  job.printer.CmSay(2, 10.5, "COMUNIDAD DE REGANTES", &font, 0, kBlack, kTransparent, 2);
  // A horizontal rule at 4 cm, running from 2 cm to 19 cm.
  LINEA(4, 2, 4, 19, job.printer);
  job.printer.EndPage();
  const RecordedPage& page = job.end().pages().at(0);
  // A sheet the size of the paper in the recorded geometry's pixels, which the later sheetPixel(…,
  // kDpi) positions are measured in.
  QImage sheet(page.geometry.paperWidthPx, page.geometry.paperHeightPx, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  // Each of these settings would hide or change the page if the recorded picture inherited it: a
  // white pen, a white brush, a 4-point serif font and an opaque background.
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(Qt::white);
  painter.setFont(QFont("Liberation Serif", 4));
  painter.setBackgroundMode(Qt::OpaqueMode);
  // The page is played into a rectangle equal to the whole sheet, so one page pixel maps to one
  // sheet pixel.
  drawRecordedPage(painter, page, QRectF(0, 0, sheet.width(), sheet.height()));
  painter.end();
  const int title = sheetPixel(2, kDpi);
  // A band 1 cm tall that starts 5 pixels above the title's row must hold some ink.
  EXPECT_FALSE(inkBounds(sheet, QRect(0, title - 5, sheet.width(), sheetPixel(1, kDpi))).isEmpty());
  const int line = sheetPixel(4, kDpi);
  // A band 6 pixels tall, centred on the rule at 4 cm, must hold some ink.
  EXPECT_FALSE(inkBounds(sheet, QRect(0, line - 3, sheet.width(), 6)).isEmpty());
}

TEST(TPrinter, SayCentredWithoutWidthSitsOnItsColumn) {
  PreviewJob job;
  const PrintFont font{"Arial", 14, true, false};
  job.printer.StartPage();
  job.printer.CmSay(3, 10.5, "RECIBO DE AGUA", &font, 0, kBlack, kTransparent, 2);
  job.printer.EndPage();
  const QRect ink = inkBounds(renderSheet(job.end().pages().at(0)));
  // The midpoint of the ink is compared with the column: 10.5 cm is about 620 pixels.
  EXPECT_NEAR((ink.left() + ink.right()) / 2.0, sheetPixel(10.5, kDpi), 3);
}

TEST(TPrinter, SayWithWidthAlignsInItsCellAndIsClippedToIt) {
  const PrintFont font{"Arial", 10, false, false};
  // The cell runs from 6 cm to 10 cm. Left text starts at 6, right text ends at 10 and centred
  // text sits on 8.
  const int cellCm100 = 400;  // a 4 cm cell from 6 cm
  struct Case {
    int align;
    std::string text;
    double expectedEdge;  // cm from the corner
    bool rightEdge;       // the ink's right edge is checked, else its left
    bool centred;
  };
  const Case cases[] = {
      {0, "Parcela 12", 6.0, false, false},
      {1, "1.234,56", 10.0, true, false},
      {2, "Centrado", 8.0, false, true},
  };
  for (const Case& c : cases) {
    PreviewJob job;
    job.printer.StartPage();
    // The cell width is passed in pixels: 4 cm gives sheetPixel(4, 150), about 236.
    const int width = sheetPixel(cellCm100 / 100.0, kDpi);
    job.printer.CmSay(4, 6, c.text, &font, width, kBlack, kTransparent, c.align);
    job.printer.EndPage();
    const QRect ink = inkBounds(renderSheet(job.end().pages().at(0)));
    ASSERT_FALSE(ink.isEmpty());
    // The point compared depends on the case: the ink's midpoint for centred text, its right edge
    // for right-aligned text, and its left edge otherwise.
    const double at = c.centred ? (ink.left() + ink.right()) / 2.0 : c.rightEdge ? ink.right() : ink.left();
    EXPECT_NEAR(at, sheetPixel(c.expectedEdge, kDpi), 3) << c.text;
  }

  // A text longer than its cell shows only inside the cell.
  PreviewJob job;
  job.printer.StartPage();
  // Say takes pixel positions, so Cmtr2Pix turns 4 cm and 6 cm into the job's row and column.
  const PixelPoint at = job.printer.Cmtr2Pix(4, 6);
  const int width = sheetPixel(2, kDpi);
  job.printer.Say(at.row, at.col, "Texto mucho más largo que su casilla de dos centímetros", &font, width);
  job.printer.EndPage();
  const RecordedPage& page = job.end().pages().at(0);
  const QRect ink = inkBounds(renderSheet(page));
  ASSERT_FALSE(ink.isEmpty());
  // Say positions count from the printable area while the sheet counts from the paper's corner.
  // The cell's right edge on the sheet is therefore the column plus the width plus offsetX.
  EXPECT_LE(ink.right(), at.col + width + page.geometry.offsetX);
  // The text is also clipped below, at one font height under its row.
  EXPECT_LE(ink.bottom(), at.row + job.printer.fontHeight(&font) + page.geometry.offsetY);
}

// The colour of the sheet at a position in centimetres.
QColor colourAt(const QImage& sheet, double rowCm, double colCm) {
  // pixelColor takes x before y, so the column goes first here even though the arguments give the
  // row first.
  return sheet.pixelColor(sheetPixel(colCm, kDpi), sheetPixel(rowCm, kDpi));
}

TEST(TPrinter, BoxesPaintTheirInsideWhiteAndFillsHaveNoOutline) {
  const PrintFont big{"Arial", 14, true, false};
  const PrintPen pen{5};
  PreviewJob job;
  job.printer.StartPage();
  // A text and a box drawn over it: the box hides the text.
  job.printer.CmSay(3, 3, "OCULTO", &big);
  CAJA(2.5, 2.5, 4.5, 8, job.printer, 0, nullptr, &pen);
  // A box and a text drawn over it: the text shows.
  CAJA(6, 2.5, 8, 8, job.printer, 0, nullptr, &pen);
  job.printer.CmSay(6.5, 3, "VISIBLE", &big);
  // A grey fill.
  const PrintBrush grey{kLightGrey};
  // Mode 1 with a brush draws a fill, which the checks below show has no outline.
  CAJA(10, 2, 12, 10, job.printer, 1, &grey);
  LINEA(14, 2, 14, 18, job.printer, &pen);
  job.printer.EndPage();
  const QImage sheet = renderSheet(job.end().pages().at(0));

  // The region stays 0.2 cm inside the first box, so its outline is not counted as hidden text.
  const QRect hidden = inkBounds(sheet, QRect(QPoint(sheetPixel(2.7, kDpi), sheetPixel(2.7, kDpi)),
                                              QPoint(sheetPixel(7.8, kDpi), sheetPixel(4.3, kDpi))));
  EXPECT_TRUE(hidden.isEmpty()) << "text under a later box must not show";
  const QRect shown = inkBounds(sheet, QRect(QPoint(sheetPixel(2.7, kDpi), sheetPixel(6.2, kDpi)),
                                             QPoint(sheetPixel(7.8, kDpi), sheetPixel(7.8, kDpi))));
  EXPECT_FALSE(shown.isEmpty()) << "text over an earlier box must show";
  // A point on the box's top edge, x at 5 cm and y at 2.5 cm.
  EXPECT_TRUE(testing::isInk(sheet.pixel(sheetPixel(5, kDpi), sheetPixel(2.5, kDpi)))) << "the box's outline";

  EXPECT_EQ(colourAt(sheet, 11, 6), QColor(223, 223, 223));
  // At 0.05 cm inside the fill's corner the pixel is still grey, not the pen's ink.
  EXPECT_EQ(colourAt(sheet, 10.05, 2.05), QColor(223, 223, 223)) << "no outline around a fill";
  // At 9.8 cm, just above the fill, the sheet stays white.
  EXPECT_EQ(colourAt(sheet, 9.8, 6), QColor(Qt::white));
  // x at 10 cm and y at 14 cm falls on the rule drawn at 14 cm.
  EXPECT_TRUE(testing::isInk(sheet.pixel(sheetPixel(10, kDpi), sheetPixel(14, kDpi))));
}

// A printer of 600 pixels per inch (about 23.62 per millimetre) whose printable
// area starts 100 pixels in from the sheet's corner, as a job sees it and as
// the sheet comes out (rendered at a quarter of the device's pixels).
TEST(TPrinter, OnADeviceWithAnOffsetPositionsLandFromTheSheetCorner) {
  // The paper is 210 × 297 mm at 600 per inch (4960.6 × 7015.7 pixels). The printable area is 200
  // × 287 mm, starting 100 pixels in on each axis.
  PageGeometry g;
  g.logPixelX = g.logPixelY = 600;
  g.horzSizeMm = 200;
  g.vertSizeMm = 287;
  g.horzRes = 4724;
  g.vertRes = 6780;
  g.offsetX = g.offsetY = 100;
  g.paperWidthPx = 4960;
  g.paperHeightPx = 7016;

  // The subclass records the left column of every Line call, so the pixel that Cmtr2Pix gave LINEA
  // can be checked directly.
  struct LineAt : TPrinter {
    using TPrinter::TPrinter;
    std::vector<int> columns;
    void Line(int top, int left, int bottom, int right, const PrintPen* pen) override {
      columns.push_back(left);
      TPrinter::Line(top, left, bottom, right, pen);
    }
  };
  ui::ScriptedPort ui;
  // With no printers simulated, PRINTBEGIN with these flags still returns true and the page
  // reaches the preview sink. The geometry comes from useGeometry.
  simulateNoPrinters(true);
  LineAt job(ui);
  job.useGeometry(g);
  std::optional<RecordedJob> recorded;
  job.setPreviewSink([&](RecordedJob&& j, bool) { recorded.emplace(std::move(j)); });
  ASSERT_TRUE(job.PRINTBEGIN("Dispositivo de prueba", false, true));
  struct Case {
    double cm;
    int devicePixel;  // Cmtr2Pix's column
    int sheetPixel;   // where the ink stands on the sheet, device pixels from its corner
    const char* why;
  };
  // Column pixels count from the printable edge. 2 cm is 2 / 2.54 × 600 = 472.4 from the corner,
  // so 472 − 100 = 372. 0.3 cm is 70.9 from the corner, which is inside the 100-pixel margin, so
  // it becomes 0.
  const Case cases[] = {
      {0.3, 0, 100, "inside the unprintable margin: pulled to the printable edge"},
      {2, 372, 472, "472.4 pixels from the corner, 100 of them unprintable"},
      {8.3, 1860, 1960, "1960.6 pixels from the corner"},
  };
  job.StartPage();
  const PrintPen pen{8};  // two pixels wide at the quarter scale
  // Each case draws a vertical line from 3 cm down to 6 cm.
  for (const Case& c : cases) LINEA(3, c.cm, 6, c.cm, job, &pen);
  const PrintFont font{"Arial", 12, false, false};
  job.CmSay(8, 8.3, "Total: 1.234,56", &font, 0, kBlack, kTransparent, 1);
  job.EndPage();
  job.PRINTEND();
  simulateNoPrinters(false);
  ASSERT_TRUE(recorded && recorded->pageCount() == 1);

  // A sheet at a quarter of the device's pixels: 1240 × 1754, or 150 per inch.
  QImage sheet(g.paperWidthPx / 4, g.paperHeightPx / 4, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    drawRecordedPage(painter, recorded->pages().front(), QRectF(0, 0, sheet.width(), sheet.height()));
  }
  // Only the three LINEA calls reach Line, so there is exactly one recorded column per case.
  ASSERT_EQ(job.columns.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(job.columns[i], c.devicePixel) << c.why;
    // The row 4.5 cm down, halfway along the lines: 4.5 / 2.54 × 600 / 4 = 265.7, which truncates
    // to 265.
    const int row = int(4.5 / 2.54 * 600 / 4);
    const QRect ink = inkBounds(sheet, QRect(0, row, sheet.width(), 1));
    bool found = false;
    // Ink is looked for one pixel either side of the quarter-scale position. For 472 that is x
    // from 117 to 119.
    for (int x = c.sheetPixel / 4 - 1; x <= c.sheetPixel / 4 + 1; ++x)
      found = found || testing::isInk(sheet.pixel(x, row));
    EXPECT_TRUE(found) << c.why << " (ink from " << ink.left() << " to " << ink.right() << ")";
  }
  // The right-aligned text ends on its column, 8.3 cm from the sheet's corner.
  const QRect text = inkBounds(sheet, QRect(0, int(7.9 / 2.54 * 150), sheet.width(), int(0.7 / 2.54 * 150)));
  ASSERT_FALSE(text.isEmpty());
  // 1960 device pixels from the corner is 490 on the quarter-scale sheet, so the right alignment
  // includes the 100-pixel offset.
  EXPECT_NEAR(text.right(), 1960 / 4, 2);
}

TEST(TPrinter, BitmapsComeFromFilesOrThePicturesAndUnknownNamesDrawNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sello.png");
  // A plain red picture of 20 × 10 pixels, to be stretched into a 4 × 2 cm cell.
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(file));

  PreviewJob job;
  job.printer.StartPage();
  // SAYBITMAP takes the row, column, width and height in cm, then a name. Here the name is neither
  // a file nor a known picture.
  SAYBITMAP(2, 2, 4, 2, "PAGADO-QUE-NO-EXISTE", job.printer);
  SAYBITMAP(8, 2, 4, 2, file.toStdString(), job.printer);
  job.printer.EndPage();
  const QImage sheet = renderSheet(job.end().pages().at(0));

  // Nothing may show in the top 6 cm, where the unknown name was placed.
  EXPECT_TRUE(inkBounds(sheet, QRect(0, 0, sheet.width(), sheetPixel(6, kDpi))).isEmpty());
  const QRect drawn = inkBounds(sheet, QRect(0, sheetPixel(6, kDpi), sheet.width(), sheet.height()));
  // Row 9 and column 4 lie inside the bitmap's cell (rows 8 to 10, columns 2 to 6).
  EXPECT_EQ(colourAt(sheet, 9, 4), QColor(Qt::red));
  // Stretched to INT(150 x 4 / 2.54) x INT(150 x 2 / 2.54) pixels.
  EXPECT_NEAR(drawn.width(), 236, 2);
  EXPECT_NEAR(drawn.height(), 118, 2);
}

TEST(TPrinter, PreviewRecordsAPictureFilePerPageAndDeletesThemAll) {
  QTemporaryDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  // The page files go to TMPDIR, so pointing it at an empty folder lets the test see every file
  // that is created or removed.
  qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  std::vector<std::filesystem::path> files;
  {
    PreviewJob job;
    // The sink checks that each page file exists when the job is handed over, and keeps its path
    // for the checks after the job is gone.
    job.printer.setPreviewSink([&](RecordedJob&& recorded, bool) {
      for (const RecordedPage& p : recorded.pages()) {
        EXPECT_TRUE(std::filesystem::exists(p.file));
        files.push_back(p.file);
      }
    });
    for (int i = 1; i <= 3; ++i) {
      job.printer.StartPage();
      // page() counts from 1, and each StartPage raises it by one.
      EXPECT_EQ(job.printer.page(), i);
      job.printer.CmSay(2, 2, "Página " + std::to_string(i));
      job.printer.EndPage();
    }
    EXPECT_EQ(job.printer.recorded().pageCount(), 3);
    job.printer.PRINTEND();
    // A preview job that records correctly raises no message on the UI port.
    EXPECT_TRUE(job.ui.calls().empty()) << job.ui.dump();
  }
  // The job is destroyed at the end of its block; every page file it passed to the sink must be
  // gone by then.
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    EXPECT_EQ(f.parent_path(), std::filesystem::path(tmp.path().toStdString())) << "TMPDIR is the folder";
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());

  // A job left unfinished deletes its pages too.
  {
    PreviewJob job;
    job.printer.StartPage();
    job.printer.EndPage();
    job.printer.StartPage();
  }
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());
  qputenv("TMPDIR", oldTmp);
  // qputenv with an empty value would leave TMPDIR set but empty, so a variable that was unset is
  // removed again.
  if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
}

TEST(TPrinter, RecordingFailuresAreReportedAndPrintingGoesOn) {
  {
    PreviewJob job;
    // EndPage with no page started has no recording to close, and it reports a stop message
    // instead.
    job.printer.EndPage();
    ASSERT_EQ(job.ui.calls().size(), 1u);
    EXPECT_EQ(job.ui.calls()[0].kind, ui::CallKind::kStop);
    EXPECT_EQ(job.ui.calls()[0].title, "Printer object Error");
    EXPECT_EQ(job.ui.calls()[0].text, "The temporal metafile could not be created");
  }
  const QByteArray oldTmp = qgetenv("TMPDIR");
  // A folder that does not exist, so the page file cannot be written.
  qputenv("TMPDIR", "/nonexistent/canalix-print-test");
  {
    PreviewJob job;
    job.printer.StartPage();
    job.printer.CmSay(2, 2, "x");
    job.printer.EndPage();
    ASSERT_EQ(job.ui.calls().size(), 1u);
    const ui::PortCall& call = job.ui.calls()[0];
    EXPECT_EQ(call.title, "Print preview error");
    // The page is recorded under its intended path even though writing it failed.
    const std::string file = job.printer.recorded().pages().at(0).file.string();
    // rfind with position 0 only matches at the start, so this checks that the path begins with
    // the folder.
    EXPECT_EQ(file.rfind("/nonexistent/canalix-print-test/", 0), 0u) << file;
    EXPECT_EQ(call.text, "Could not create temporary file: " + file +
                             "\r\n\r\nPlease check your free space on your hard drive \r\n"
                             "and the amount of files handles available.");
    // After the failure, a new page still starts and is counted.
    job.printer.StartPage();
    EXPECT_EQ(job.printer.page(), 2) << "printing goes on";
    job.printer.EndPage();
  }
  qputenv("TMPDIR", oldTmp);
  if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
}

TEST(TPrinter, DirectJobWithoutPrinterSaysSoOnceAndDrawsNothing) {
  ui::ScriptedPort ui;
  simulateNoPrinters(true);
  TPrinter printer(ui);
  bool previewed = false;
  printer.setPreviewSink([&](RecordedJob&&, bool) { previewed = true; });
  // With no printers, PRINTBEGIN refuses the direct job.
  EXPECT_FALSE(printer.PRINTBEGIN("Listado de socios"));
  // Two pages are drawn after the refusal; none of their calls adds a message or records anything.
  for (int i = 0; i < 2; ++i) {
    printer.StartPage();
    printer.CmSay(2, 2, "Socio");
    CAJA(1, 1, 3, 3, printer, 0);
    printer.EndPage();
  }
  printer.PRINTEND();
  simulateNoPrinters(false);
  ASSERT_EQ(ui.calls().size(), 1u) << ui.dump();
  EXPECT_EQ(ui.calls()[0].kind, ui::CallKind::kStop);
  EXPECT_EQ(ui.calls()[0].text,
            "There are no printers installed!\r\nPlease exit this application and install a printer.");
  EXPECT_EQ(printer.page(), 0);
  EXPECT_TRUE(printer.recorded().empty());
  EXPECT_FALSE(previewed);
  // This compares with no printers simulated any more: the printer name is empty exactly when
  // printersInstalled() is false.
  EXPECT_EQ(NOMBREIMPRESORA().empty(), !printersInstalled());
}

TEST(TPrinter, PreviewWithoutPrinterRecordsOnTheVirtualA4AndRestoresTheOrientation) {
  // std::nullopt for the printer gives a job on the virtual A4, as the resolution checks below
  // show.
  PreviewJob job("Recibos", std::nullopt);
  EXPECT_EQ(job.printer.nLogPixelX(), kVirtualDpi);
  EXPECT_EQ(job.printer.nHorzRes(), virtualGeometry(2100, 2970, false).horzRes);
  EXPECT_EQ(job.printer.nHorzSize(), 202);
  // SetSize changes the paper to 2100 × 3100 on the same virtual device, giving a paper height of
  // 7323 pixels.
  job.printer.SetSize(2100, 3100);
  EXPECT_EQ(job.printer.geometry().paperHeightPx, 7323);
  // Landscape set before the page is carried into the recorded page's geometry.
  job.printer.SetLandscape();
  EXPECT_TRUE(job.printer.geometry().landscape());
  job.printer.StartPage();
  job.printer.EndPage();
  RecordedJob& recorded = job.end();
  ASSERT_EQ(recorded.pageCount(), 1);
  EXPECT_TRUE(recorded.pages()[0].geometry.landscape());

  ui::ScriptedPort ui;
  // A new job started afterwards must begin in portrait again.
  TPrinter next(ui);
  simulateNoPrinters(true);
  next.PRINTBEGIN("Otro", false, true);
  EXPECT_FALSE(next.geometry().landscape()) << "the orientation of the job's start came back";
  next.PRINTEND();
  simulateNoPrinters(false);
}

}  // namespace
}  // namespace canalix::output
