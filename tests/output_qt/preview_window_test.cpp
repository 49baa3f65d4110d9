// The print preview as a user meets it, offscreen: pages turned, zoomed, shown
// two at a time, printed in part; every refusal is a beep of the UI port.
#include "output/preview_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QStandardPaths>
#include <QToolButton>
#include <iostream>

#include "common/screenshot.h"
#include "output/print_pages_dialog.h"
#include "print_job.h"

namespace canalix::output {
namespace {

using testing::PreviewJob;

// A job of `pages` sample pages with boxes, lines, a grey band and text.
RecordedJob sampleJob(int pages, bool landscape = false) {
  // std::nullopt records on the virtual page, so no printer is needed for the preview tests.
  PreviewJob job("Listado de socios", std::nullopt);
  // The orientation is set before any page, so every recorded page carries it.
  if (landscape) job.printer.SetLandscape();
  const PrintFont title{"Arial", 14, true, false};
  const PrintFont body{"Arial", 10, false, false};
  const PrintPen pen{5};
  const PrintBrush grey{kLightGrey};
  for (int p = 1; p <= pages; ++p) {
    job.printer.StartPage();
    job.printer.CmSay(1.5, 10.5, "COMUNIDAD DE REGANTES", &title, 0, kBlack, kTransparent, 2);
    CAJA(3, 1.5, 12, 19.5, job.printer, 0, nullptr, &pen);
    // The grey band sits 0.1 cm inside the outlined box, so the box's outline still shows around
    // it.
    CAJA(3.1, 1.6, 3.9, 19.4, job.printer, 1, &grey);
    job.printer.CmSay(3.2, 2, "Socio", &body);
    job.printer.CmSay(3.2, 19, "Importe", &body, 0, kBlack, kTransparent, 1);
    LINEA(4, 1.5, 4, 19.5, job.printer, &pen);
    for (int r = 0; r < 8; ++r) {
      // Member numbers carry on across pages: page 2 starts with "Socio 9".
      job.printer.CmSay(4.5 + r * 0.8, 2, "Socio " + std::to_string((p - 1) * 8 + r + 1), &body);
      job.printer.CmSay(4.5 + r * 0.8, 19, std::to_string(12 * (r + 1)) + ",00", &body, 0, kBlack,
                        kTransparent, 1);
    }
    job.printer.CmSay(27.5, 10.5, "Página " + std::to_string(p), &body, 0, kBlack, kTransparent, 2);
    job.printer.EndPage();
  }
  // end() hands back a reference to the job's recording, which is moved out so it outlives the
  // PreviewJob.
  RecordedJob out = std::move(job.end());
  return out;
}

// ui is declared before window, so it is built first and destroyed last. The window takes it in
// its constructor and uses it until it is destroyed.
struct Preview {
  ui::ScriptedPort ui;
  PreviewWindow window;
  explicit Preview(int pages, bool landscape = false) : window(sampleJob(pages, landscape), ui) {
    window.resize(1000, 800);
    window.show();
    // Pending events are processed so that the window's layout and scroll area have their sizes
    // before any test measures them.
    QCoreApplication::processEvents();
  }
  // A refused command is counted as a tone call on the UI port.
  int beeps() const { return int(ui.callsOf(ui::CallKind::kTone).size()); }
};

TEST(PreviewWindow, PagesTurnAndBeepAtEitherEnd) {
  Preview p(3);
  EXPECT_EQ(p.window.windowTitle(), "Listado de socios");
  EXPECT_EQ(p.window.pageIndicator(), QStringLiteral("Página 1 / 3"));
  struct Step {
    void (PreviewWindow::*command)();
    int page;
    int beeps;
  };
  // A command that would not move the page beeps. That includes firstPage on page 1 and lastPage
  // on page 3, while the same commands beep nowhere else in the table.
  const Step steps[] = {
      {&PreviewWindow::previousPage, 1, 1}, {&PreviewWindow::firstPage, 1, 2},
      {&PreviewWindow::nextPage, 2, 2},     {&PreviewWindow::lastPage, 3, 2},
      {&PreviewWindow::nextPage, 3, 3},     {&PreviewWindow::lastPage, 3, 4},
      {&PreviewWindow::previousPage, 2, 4}, {&PreviewWindow::firstPage, 1, 4},
  };
  for (const Step& s : steps) {
    (p.window.*s.command)();
    EXPECT_EQ(p.window.currentPage(), s.page);
    EXPECT_EQ(p.beeps(), s.beeps);
  }
  p.window.lastPage();
  EXPECT_EQ(p.window.pageIndicator(), QStringLiteral("Página 3 / 3"));
  // The indicator is looked for among the window's labels by its text, so the check does not
  // depend on which label holds it.
  const QList<QLabel*> indicator = p.window.findChildren<QLabel*>();
  bool shown = false;
  for (QLabel* label : indicator) shown = shown || label->text() == QStringLiteral("Página 3 / 3");
  EXPECT_TRUE(shown) << "the indicator is on the tool bar";
}

TEST(PreviewWindow, KeysAndWheelTurnPagesUnlessZoomed) {
  Preview p(3);
  QWidget* view = p.window.findChild<QScrollArea*>()->widget();
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(p.window.currentPage(), 2);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(p.window.currentPage(), 3);
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(p.window.currentPage(), 2);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(p.window.currentPage(), 1);
  // A negative angle delta turns the wheel toward the user and goes to the next page, from 1 to 2.
  QWheelEvent down(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &down);
  EXPECT_EQ(p.window.currentPage(), 2);

  p.window.zoom();
  QScrollBar* v = p.window.findChild<QScrollArea*>()->verticalScrollBar();
  QScrollBar* h = p.window.findChild<QScrollArea*>()->horizontalScrollBar();
  // Without a scroll range the End and Home checks below would pass trivially.
  ASSERT_GT(v->maximum(), 0) << "a zoomed page scrolls";
  // On a zoomed page End goes to the bottom-right corner and Home to the top-left, on both scroll
  // bars.
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(v->value(), v->maximum());
  EXPECT_EQ(h->value(), h->maximum());
  EXPECT_EQ(p.window.currentPage(), 2) << "keys scroll a zoomed page, they do not turn it";
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(v->value(), 0);
  EXPECT_EQ(h->value(), 0);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_GT(v->value(), 0);
  EXPECT_EQ(p.window.currentPage(), 2);
}

// A turn of the wheel on the page, with the buttons and keys held.
void wheel(QWidget* view, int delta, Qt::MouseButtons buttons = Qt::NoButton,
           Qt::KeyboardModifiers keys = Qt::NoModifier) {
  // The event is placed at (50, 50) in the view with a vertical angle delta only; 120 is one
  // notch.
  QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), buttons,
                    keys, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

TEST(PreviewWindow, WheelWithItsButtonHeldGoesToEitherEndAndWithControlZooms) {
  Preview p(5);
  QWidget* view = p.window.findChild<QScrollArea*>()->widget();
  struct Step {
    int delta;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers keys;
    int page;
    bool zoomed;
    int factor;
  };
  // The middle button with the wheel jumps to an end, and Control zooms by one factor per notch.
  // Factor 1 is the whole page: stepping down from 2 leaves the zoom.
  const Step steps[] = {
      {-120, Qt::MiddleButton, Qt::NoModifier, 5, false, 1},  // to the last page
      {120, Qt::NoButton, Qt::NoModifier, 4, false, 1},
      {120, Qt::MiddleButton, Qt::NoModifier, 1, false, 1},  // to the first page
      {120, Qt::NoButton, Qt::ControlModifier, 1, true, 2},  // zoom in
      {120, Qt::NoButton, Qt::ControlModifier, 1, true, 3},
      {-120, Qt::NoButton, Qt::NoModifier, 1, true, 3},  // scrolls, turns no page
      {-120, Qt::NoButton, Qt::ControlModifier, 1, true, 2},
      {-120, Qt::NoButton, Qt::ControlModifier, 1, false, 1},  // back to the whole page
  };
  for (const Step& s : steps) {
    wheel(view, s.delta, s.buttons, s.keys);
    EXPECT_EQ(p.window.currentPage(), s.page);
    EXPECT_EQ(p.window.zoomed(), s.zoomed);
    EXPECT_EQ(p.window.factor(), s.factor);
  }
  EXPECT_EQ(p.beeps(), 0);
  // Zoomed by 4, an arrow moves the page a twentieth of a fourth of its length.
  p.window.setFactor(4);
  QScrollBar* v = p.window.findChild<QScrollArea*>()->verticalScrollBar();
  // The full length in scroll-bar units is the range plus one page step. An arrow key's step is
  // that length / 80, which is a twentieth of a fourth.
  const int length = v->maximum() - v->minimum() + v->pageStep();
  EXPECT_NEAR(v->singleStep(), length / 80, 1);
}

TEST(PreviewWindow, ZoomFactorsAndUnzoomReturnToTheWholePage) {
  Preview p(2);
  auto* factors = p.window.findChild<QComboBox*>();
  ASSERT_NE(factors, nullptr);
  // The combo lists nine factors; index = factor − 1, so index 0 is the whole page.
  EXPECT_EQ(factors->count(), 9);
  // zoom() starts at factor 2.
  p.window.zoom();
  EXPECT_TRUE(p.window.zoomed());
  EXPECT_EQ(p.window.factor(), 2);
  const QSize at2 = p.window.findChild<QScrollArea*>()->widget()->size();
  p.window.setFactor(5);
  EXPECT_EQ(p.window.factor(), 5);
  EXPECT_EQ(factors->currentIndex(), 4);
  const QSize at5 = p.window.findChild<QScrollArea*>()->widget()->size();
  // Going from factor 2 to 5 should scale the page's height by 5 / 2 = 2.5.
  EXPECT_NEAR(double(at5.height()) / at2.height(), 2.5, 0.1);
  p.window.unzoom();
  EXPECT_FALSE(p.window.zoomed());
  EXPECT_EQ(p.window.factor(), 1);
  EXPECT_EQ(factors->currentIndex(), 0);
  // A factor chosen on the whole page zooms in.
  p.window.setFactor(3);
  EXPECT_TRUE(p.window.zoomed());
  EXPECT_EQ(p.window.factor(), 3);
  // A double click on a zoomed page returns to the whole page.
  QWidget* view = p.window.findChild<QScrollArea*>()->widget();
  QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(p.window.zoomed());
  EXPECT_EQ(p.beeps(), 0);
}

TEST(PreviewWindow, TwoPagesOnlyForPortraitJobsOfMoreThanOnePage) {
  struct Case {
    int pages;
    bool landscape;
    bool allowed;
  };
  // One page, or a landscape job, refuses two pages with a single beep; only a portrait job of
  // three pages accepts them.
  const Case cases[] = {{1, false, false}, {3, true, false}, {3, false, true}};
  for (const Case& c : cases) {
    Preview p(c.pages, c.landscape);
    p.window.showTwoPages();
    EXPECT_EQ(p.window.twoPages(), c.allowed) << c.pages << (c.landscape ? " landscape" : "");
    EXPECT_EQ(p.beeps(), c.allowed ? 0 : 1);
  }
  Preview one(1);
  // With one page the indicator shows no " / total".
  EXPECT_EQ(one.window.pageIndicator(), QStringLiteral("Página 1"));
}

// The tool bar's two-pages button is a switch: pressed again it returns to one
// page; zooming leaves two pages and releases it.
TEST(PreviewWindow, TwoPagesButtonSwitchesBackToOnePage) {
  Preview p(4);
  QToolButton* button = nullptr;
  // The button is found by its tooltip, so the test does not depend on the tool bar's order.
  for (QToolButton* b : p.window.findChildren<QToolButton*>())
    if (b->toolTip() == QStringLiteral("Dos páginas")) button = b;
  ASSERT_NE(button, nullptr);
  struct Step {
    bool click;  // else zoom
    bool twoPages;
  };
  // The steps are on, off, on, then a zoom that turns two pages off and unchecks the button, then
  // on again.
  for (const Step s :
       {Step{true, true}, Step{true, false}, Step{true, true}, Step{false, false}, Step{true, true}}) {
    if (s.click) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      p.window.zoom();
    }
    EXPECT_EQ(p.window.twoPages(), s.twoPages);
    EXPECT_EQ(button->isChecked(), s.twoPages);
  }
  EXPECT_EQ(p.beeps(), 0);
}

TEST(PreviewWindow, PrintRangeMustLieInTheJob) {
  ui::ScriptedPort ui;
  struct Case {
    int from;
    int to;
    bool accepted;
  };
  // These cases refuse a start after the end, page 0 and an end beyond the job's 3 pages; a single
  // page (3–3) is a valid range.
  const Case cases[] = {{3, 2, false}, {0, 2, false}, {2, 4, false}, {2, 3, true}, {3, 3, true}};
  for (const Case& c : cases) {
    ui.clear();
    PrintPagesDialog dialog(3, 1, ui);
    dialog.show();
    dialog.chooseRange(c.from, c.to);
    dialog.accept();
    // A refused range beeps once and leaves the dialog open; an accepted one closes it.
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.from << "-" << c.to;
    EXPECT_EQ(ui.callsOf(ui::CallKind::kTone).size(), c.accepted ? 0u : 1u);
    if (c.accepted) {
      EXPECT_EQ(dialog.pages().from, c.from);
      EXPECT_EQ(dialog.pages().to, c.to);
    }
  }
  // The numbers are editable only for a range.
  PrintPagesDialog dialog(3, 2, ui);
  const QList<QSpinBox*> numbers = dialog.findChildren<QSpinBox*>();
  ASSERT_EQ(numbers.size(), 2);
  EXPECT_FALSE(numbers[0]->isEnabled());
  dialog.chooseRange(1, 1);
  EXPECT_TRUE(numbers[0]->isEnabled());
}

TEST(PreviewWindow, OnlyOnePreviewAtATimeAndClosingDeletesThePages) {
  ui::ScriptedPort ui;
  RecordedJob first = sampleJob(2);
  const std::filesystem::path firstPage = first.pages()[0].file;
  // RPREVIEW opens the window, and PreviewWindow::open() returns the one that is open.
  RPREVIEW(std::move(first), ui);
  PreviewWindow* open = PreviewWindow::open();
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isVisible());

  RecordedJob second = sampleJob(1);
  const std::filesystem::path secondPage = second.pages()[0].file;
  // A second preview while one is open is refused with an alert. Its pages are deleted straight
  // away and the open window stays.
  RPREVIEW(std::move(second), ui);
  EXPECT_EQ(PreviewWindow::open(), open);
  ASSERT_EQ(ui.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(ui.callsOf(ui::CallKind::kAlert)[0].text,
            "Ya hay una vista previa abierta; ciérrela antes de abrir otra.");
  EXPECT_FALSE(std::filesystem::exists(secondPage));

  EXPECT_TRUE(std::filesystem::exists(firstPage));
  open->close();
  // Deferred deletions are flushed so that a window removed by a posted delete is actually
  // destroyed before open() is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PreviewWindow::open(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(firstPage));
}

TEST(PreviewWindow, PrintingWithoutPrinterSaysSoAndPdfGoesWhereTheUserChose) {
  Preview p(2);
  simulateNoPrinters(true);
  p.window.print();
  simulateNoPrinters(false);
  ASSERT_EQ(p.ui.callsOf(ui::CallKind::kStop).size(), 1u);
  EXPECT_EQ(p.ui.callsOf(ui::CallKind::kStop)[0].text, kNoPrinterText);

  // A home of the test's own, with a documents folder.
  QTemporaryDir home;
  const QByteArray realHome = qgetenv("HOME");
  // HOME points at an empty folder, so the documents folder QStandardPaths reports lies inside it,
  // as the last check confirms.
  qputenv("HOME", home.path().toUtf8());
  const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QDir().mkpath(documentsFolder);
  QTemporaryDir dir;
  // The scripted answer has no extension, and savePdf writes the file with ".pdf" added.
  p.ui.answerFile(std::filesystem::path(dir.filePath("socios").toStdString()));
  p.window.savePdf();
  EXPECT_TRUE(QFile::exists(dir.filePath("socios.pdf")));
  // With no answer the save is dropped, and no further stop message appears.
  p.ui.answerFile(std::nullopt);
  p.window.savePdf();
  EXPECT_EQ(p.ui.callsOf(ui::CallKind::kStop).size(), 1u);
  // Offered among the user's documents, named after the job; never in the
  // data folder, among the tables.
  ASSERT_EQ(p.ui.suggestedFiles().size(), 2u);
  const std::filesystem::path documents = documentsFolder.toStdString();
  EXPECT_EQ(p.ui.suggestedFiles()[0], documents / "Listado de socios.pdf");
  EXPECT_EQ(documents.parent_path(), std::filesystem::path(home.path().toStdString()));
  qputenv("HOME", realHome);
}

TEST(PreviewWindow, MenusAndToolBarSpeakSpanish) {
  Preview p(3);
  QStringList menus;
  for (QAction* a : p.window.menuBar()->actions()) menus << a->text();
  // The menu titles are compared exactly, including their trailing spaces.
  EXPECT_EQ(menus, (QStringList{"&Fichero ", QStringLiteral("&Página ")}));
  QStringList tips;
  for (QAction* a : p.window.findChild<QToolBar*>()->actions()) {
    // Separators and actions without a tooltip are left out, so only the tool bar's buttons are
    // compared.
    if (!a->toolTip().isEmpty() && !a->isSeparator()) tips << a->toolTip();
  }
  for (const char* tip : {"Primera página", "Página anterior", "Página siguiente", "Última página",
                          "Ampliar la página", "Dos páginas", "Imprimir", "Guardar como PDF"}) {
    EXPECT_TRUE(tips.contains(QString::fromUtf8(tip))) << tip << " in " << tips.join(", ").toStdString();
  }
}

// Not a check: pictures of the preview for a person to look at.
TEST(PreviewWindow, Screenshots) {
  Preview p(3);
  p.window.resize(1100, 820);
  canalix::testing::saveScreenshot(p.window, "preview-page");
  // The same window is shown in each state in turn: one page, two pages, then zoomed by 3.
  p.window.showTwoPages();
  canalix::testing::saveScreenshot(p.window, "preview-two-pages");
  p.window.showOnePage();
  p.window.setFactor(3);
  canalix::testing::saveScreenshot(p.window, "preview-zoom");
}

}  // namespace
}  // namespace canalix::output
