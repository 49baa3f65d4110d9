// The options map as printed: drawn on a real page printer (real font
// metrics) whose calls are recorded, and rendered to pixels. The layout checks
// are what a reader of the page would notice: a text hidden by a box, a line
// through a word, two texts on top of each other, a branch that does not reach
// its items or its parent.
#include "shell/options_map.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <map>

#include "common/screenshot.h"
#include "output/preview_window.h"
#include "output/print_job_qt.h"
#include "output_qt/print_job.h"

namespace canalix::shell {
namespace {

using output::PageGeometry;
using output::PixelRect;
using output::PrintFont;

// `order` is a sequence number shared with Stroke and Area. Comparing it tells which of two drawn
// things came later.
struct Text {
  int order;
  QRect rect;
  std::string text;
  PrintFont font;
};
struct Stroke {
  int order;
  int top, left, bottom, right;
  // This is the pen width, or 0 when Line was called without a pen.
  int pen;
};
struct Area {
  int order;
  QRect rect;
  bool box;  // a box (white inside) or a fill
};

// A preview job on a 100 dpi A4 that records what is drawn, in pixels, in order.
class RecordingPrinter : public output::TPrinter {
 public:
  using TPrinter::TPrinter;
  // The orientation is captured before the base StartPage runs, as the page stood when it began.
  void StartPage() override {
    ++pages;
    landscapeAtStart = geometry().landscape();
    TPrinter::StartPage();
  }
  void Say(int row, int col, std::string_view text, const PrintFont* font, int width, int colour, int bkMode,
           int align) override {
    // The rectangle is measured with the same text width and font height used for drawing. Its
    // left edge goes through alignedColumn, so right-aligned or centred texts are recorded where
    // they actually start. A null font is recorded as a default PrintFont.
    const int w = textWidth(text, font);
    texts.push_back({++order, QRect(output::alignedColumn(col, w, align), row, w, fontHeight(font)),
                     std::string(text), font ? *font : PrintFont{}});
    TPrinter::Say(row, col, text, font, width, colour, bkMode, align);
  }
  void Line(int top, int left, int bottom, int right, const output::PrintPen* pen) override {
    lines.push_back({++order, top, left, bottom, right, pen ? pen->width : 0});
    TPrinter::Line(top, left, bottom, right, pen);
  }
  void Box(int top, int left, int bottom, int right, const output::PrintPen* pen) override {
    // A QRect built from two corners includes both, so its width is right − left + 1.
    areas.push_back({++order, QRect(QPoint(left, top), QPoint(right, bottom)), true});
    TPrinter::Box(top, left, bottom, right, pen);
  }
  void FillRect(const PixelRect& r, const output::PrintBrush& brush) override {
    areas.push_back({++order, QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), false});
    TPrinter::FillRect(r, brush);
  }

  // The counter is shared by all three record kinds. The first thing drawn gets 1.
  int order = 0;
  int pages = 0;
  bool landscapeAtStart = false;
  std::vector<Text> texts;
  std::vector<Stroke> lines;
  std::vector<Area> areas;
};

// At 100 dpi, 1 cm is about 39.37 px and 2.54 cm is exactly 100 px.
constexpr int kDpi = 100;

class OptionsMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the job begins and undone in TearDown, so other tests see the usual setting.
    output::simulateNoPrinters(true);
    // The sheet is fixed at kDpi, so px/py here and the pixel spots in the rendering test refer to
    // the same scale.
    job.useGeometry(
        output::sheetGeometry(output::kA4WidthTenthsMm, output::kA4LengthTenthsMm, false, kDpi, 0.42));
    // The sink captures the finished job only when PRINTEND runs. Only the rendering test calls
    // it; the other tests read the recorded calls.
    job.setPreviewSink([this](output::RecordedJob&& j, bool) { recorded.emplace(std::move(j)); });
    ASSERT_TRUE(job.PRINTBEGIN(std::string(kMapaDocument), false, true));
    // The whole map is drawn once in SetUp, and each test only inspects what was recorded.
    MAPA(job);
  }
  void TearDown() override { output::simulateNoPrinters(false); }

  // Returns the first text exactly equal to `text`, or nullptr when none matches.
  const Text* find(std::string_view text) const {
    for (const Text& t : job.texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  int px(double cm) const {
    // Centimetres become millimetres, then device pixels through pixels-per-millimetre, minus the
    // printable offset. At 100 dpi with no offset, 2 cm gives 20 × 3.937 ≈ 78 px. The int cast
    // truncates, which is why the checks allow a pixel either way.
    return int(cm * 10 * job.nHorzRes() / job.geometry().horzSizeMm) - job.geometry().offsetX;
  }
  int py(double cm) const {
    return int(cm * 10 * job.nVertRes() / job.geometry().vertSizeMm) - job.geometry().offsetY;
  }
  // A horizontal line at `row` covering [from, to], give or take a pixel.
  bool horizontal(int row, int from, int to) const {
    // The line may be given in either direction. The row and each end may be off by one pixel.
    for (const Stroke& l : job.lines)
      if (l.top == l.bottom && std::abs(l.top - row) <= 1 && std::min(l.left, l.right) <= from + 1 &&
          std::max(l.left, l.right) >= to - 1)
        return true;
    return false;
  }
  bool vertical(int col, int from, int to) const {
    for (const Stroke& l : job.lines)
      if (l.left == l.right && std::abs(l.left - col) <= 1 && std::min(l.top, l.bottom) <= from + 1 &&
          std::max(l.top, l.bottom) >= to - 1)
        return true;
    return false;
  }

  ui::ScriptedPort port;
  RecordingPrinter job{port};
  std::optional<output::RecordedJob> recorded;
};

// The paper size, converted back to millimetres, must be A4 across (297 mm) by 210 mm, within 1 mm
// either way.
TEST_F(OptionsMap, OneLandscapeA4PageWithEveryItemInItsLevelsFont) {
  EXPECT_EQ(job.pages, 1);
  EXPECT_TRUE(job.landscapeAtStart);
  const PageGeometry& g = job.geometry();
  EXPECT_NEAR(g.paperWidthPx * 25.4 / kDpi, 297, 1);
  EXPECT_NEAR(g.paperHeightPx * 25.4 / kDpi, 210, 1);

  // Indexed by the item's level; index 0 is unused, so levels 1 to 4 give 11, 10, 9 and 8 points.
  const double points[] = {0, 11, 10, 9, 8};
  for (const MapItem& item : mapItems()) {
    SCOPED_TRACE(std::string(item.text));
    int times = 0;
    for (const Text& t : job.texts) {
      // A text counts for an item only when both its text and its row match. Each item must appear
      // exactly once, in Arial italic, not bold.
      if (t.text != item.text || std::abs(t.rect.top() - py(item.row)) > 1) continue;
      ++times;
      EXPECT_NEAR(t.rect.left(), px(item.column), 1);
      EXPECT_EQ(t.font.face, "Arial");
      EXPECT_EQ(t.font.points, points[item.level]);
      EXPECT_TRUE(t.font.italic);
      EXPECT_FALSE(t.font.bold);
    }
    EXPECT_EQ(times, 1);
  }
  struct Fixed {
    const char* text;
    double row, col, points;
    bool bold;
  };
  // The two group headings are italic; the two title lines are bold and not italic.
  const Fixed fixed[] = {
      {"DATOS DE....", 7.7, 2, 12, false},
      {"UTILIDADES", 16.7, 2, 12, false},
      {"     MAPA DE", 5.6, 23.9, 12, true},
      {"    CANALIX", 6.1, 23.9, 12, true},
  };
  for (const Fixed& f : fixed) {
    const Text* t = find(f.text);
    ASSERT_NE(t, nullptr) << f.text;
    EXPECT_NEAR(t->rect.top(), py(f.row), 1) << f.text;
    EXPECT_NEAR(t->rect.left(), px(f.col), 1) << f.text;
    EXPECT_EQ(t->font.points, f.points) << f.text;
    EXPECT_EQ(t->font.bold, f.bold) << f.text;
    EXPECT_EQ(t->font.italic, !f.bold) << f.text;
  }
  // No text is drawn beyond the items and these four.
  EXPECT_EQ(job.texts.size(), mapItems().size() + std::size(fixed));
  // Every line, ticks and branches alike, is drawn with pen width 5.
  for (const Stroke& l : job.lines) EXPECT_EQ(l.pen, 5);
}

TEST_F(OptionsMap, EveryItemHasItsTickAndEveryBranchReachesItsItemsAndItsParent) {
  // Holds, per parent, the topmost and bottommost tick rows among its items.
  std::map<std::string_view, std::pair<int, int>> spans;  // parent -> tick rows of its items
  std::map<std::string_view, int> spines;
  for (const MapItem& item : mapItems()) {
    SCOPED_TRACE(std::string(item.text));
    // An item's tick lies 0.2 cm below its row and runs from 0.6 cm to 0.1 cm left of its column.
    // The spine is taken at the tick's left end, and each later item of the same parent overwrites
    // it.
    const int tick = py(item.row + 0.2);
    EXPECT_TRUE(horizontal(tick, px(item.column - 0.6), px(item.column - 0.1))) << "tick";
    auto [at, fresh] = spans.try_emplace(item.parent, tick, tick);
    at->second.first = std::min(at->second.first, tick);
    at->second.second = std::max(at->second.second, tick);
    spines[item.parent] = px(item.column - 0.6);
  }
  for (const auto& [parent, span] : spans) {
    SCOPED_TRACE(std::string(parent));
    // The parent's tick row and where its text or box ends.
    int row = 0;
    int end = 0;
    // The two groups have no text of their own, so their join row and right end are fixed here.
    // Any other parent is found by its text: the join sits at the same 0.2 cm drop, starting from
    // the text's right edge.
    if (parent == "DATOS DE....") {
      row = py(7.9), end = px(5);
    } else if (parent == "UTILIDADES") {
      row = py(16.9), end = px(5);
    } else {
      const Text* t = find(parent);
      ASSERT_NE(t, nullptr);
      // py(0.2) − py(0) is 0.2 cm in pixels with the offset cancelled out.
      row = t->rect.top() + (py(0.2) - py(0));
      end = t->rect.left() + t->rect.width();
    }
    const int spine = spines[parent];
    // The spine must run from the highest to the lowest of the parent's join row and its items'
    // ticks.
    EXPECT_TRUE(vertical(spine, std::min(span.first, row), std::max(span.second, row))) << "branch";
    EXPECT_TRUE(horizontal(row, end, spine)) << "join to the parent";
  }
}

TEST_F(OptionsMap, NoTextIsHiddenCrossedOrOverlappedAndAllLiesInTheFrame) {
  // The frame has a 1 cm margin: 1 to 28.7 cm across and 1 to 20 cm down.
  const QRect frame(QPoint(px(1), py(1)), QPoint(px(28.7), py(20)));
  for (const Text& t : job.texts) {
    SCOPED_TRACE(t.text);
    EXPECT_TRUE(frame.contains(t.rect)) << "outside the frame";
    // The text's rectangle is shrunk by 2 px on each side, so a line or box merely touching its
    // edge is not counted.
    const QRect inner = t.rect.adjusted(2, 2, -2, -2);
    for (const Area& a : job.areas) {
      // Only an area drawn after the text can hide it. An earlier fill or box is the text's
      // background.
      EXPECT_FALSE(a.order > t.order && a.rect.intersects(inner))
          << (a.box ? "a box" : "a fill") << " over it";
      // A box's outline through a text, whenever it was drawn.
      const bool inside = a.rect.adjusted(1, 1, -1, -1).contains(inner);
      EXPECT_FALSE(a.box && a.rect.intersects(inner) && !inside) << "a box's side through it";
    }
    for (const Stroke& l : job.lines) {
      const QRect stroke = QRect(QPoint(std::min(l.left, l.right), std::min(l.top, l.bottom)),
                                 QPoint(std::max(l.left, l.right), std::max(l.top, l.bottom)));
      EXPECT_FALSE(stroke.intersects(inner)) << "a line through it";
    }
    // Every other text is tested against this text's shrunk rectangle. Each pair is seen from both
    // sides across the outer loop.
    for (const Text& other : job.texts)
      if (&other != &t) {
        EXPECT_FALSE(other.rect.intersects(inner)) << "under " << other.text;
      }
  }
  for (const Stroke& l : job.lines) {
    EXPECT_TRUE(frame.contains(QPoint(l.left, l.top)) && frame.contains(QPoint(l.right, l.bottom)));
  }
}

// The printed page, pixel by pixel, at places the layout fixes.
TEST_F(OptionsMap, BoxesFillsAndPictureWhereThePageHasThem) {
  // PRINTEND hands the job to the preview sink, which fills `recorded`.
  job.PRINTEND();
  ASSERT_TRUE(recorded.has_value());
  ASSERT_EQ(recorded->pageCount(), 1);
  const QImage sheet = output::testing::renderSheet(recorded->pages().front());
  // Converts centimetres straight to sheet pixels at 100 dpi with no offset, so spots are in paper
  // coordinates; for example, 2.54 cm gives pixel 100.
  auto at = [&](double row, double col) {
    return sheet.pixel(int(col / 2.54 * kDpi), int(row / 2.54 * kDpi));
  };
  struct Spot {
    double row, col;
    QRgb colour;
    const char* what;
  };
  const QRgb grey = qRgb(223, 223, 223);
  const QRgb white = qRgb(255, 255, 255);
  const Spot spots[] = {
      {0.5, 0.5, white, "outside the frame"},
      {2.2, 23.7, grey, "the outer title box's inner frame"},
      {2.7, 24.2, grey, "the middle title box's inner frame"},
      {3.2, 26.4, white, "the inner title box, beside the picture"},
      {7.6, 1.6, grey, "the DATOS DE.... box's inner frame"},
      {17.4, 4.9, grey, "the UTILIDADES box's inner frame"},
      {12, 20, white, "the page between items"},
  };
  for (const Spot& s : spots) EXPECT_EQ(QColor(at(s.row, s.col)), QColor(s.colour)) << s.what;
  // The frame's four sides.
  for (const auto& [row, col] : {std::pair{1.0, 10.0}, {20.0, 10.0}, {10.0, 1.0}, {10.0, 28.7}}) {
    const QRect ink = output::testing::inkBounds(
        sheet, QRect(int(col / 2.54 * kDpi) - 3, int(row / 2.54 * kDpi) - 3, 7, 7));
    EXPECT_FALSE(ink.isEmpty()) << "frame at " << row << ", " << col;
  }
  // The program's picture in the inner box, when the icon theme has it.
  const QRect picture(int(24.6 / 2.54 * kDpi), int(3.1 / 2.54 * kDpi), int(1.8 / 2.54 * kDpi),
                      int(1.8 / 2.54 * kDpi));
  // The picture is checked only when the icon theme provides it.
  if (QIcon::hasThemeIcon(QStringLiteral("view-bank"))) {
    EXPECT_FALSE(output::testing::inkBounds(sheet, picture).isEmpty());
  }
}

// The menu's "Mapa de CANALIX" runs the map as a preview job: the preview opens
// with the one landscape page, which cannot be shown two at a time.
TEST(OptionsMapPreview, OpensInThePreviewAsOneLandscapePage) {
  output::simulateNoPrinters(true);
  ui::ScriptedPort ui;
  output::previewJob(ui, std::string(kMapaDocument), MAPA);
  QPointer<output::PreviewWindow> window = output::PreviewWindow::open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Mapa de CANALIX"));
  EXPECT_EQ(window->pageCount(), 1);
  // With a single page the indicator shows no "n/m" form.
  EXPECT_FALSE(window->pageIndicator().contains(QLatin1Char('/')));
  // Both the two-page view and moving past the last page are refused, and each refusal sounds a
  // tone, hence the two tones counted.
  window->showTwoPages();
  EXPECT_FALSE(window->twoPages());
  window->nextPage();
  EXPECT_EQ(ui.callsOf(ui::CallKind::kTone).size(), 2u) << "two refusals, two beeps";
  window->resize(1280, 800);
  canalix::testing::saveScreenshot(*window, "mapa-preview");
  window->setFactor(3);
  EXPECT_TRUE(window->zoomed());
  canalix::testing::saveScreenshot(*window, "mapa-preview-zoom");
  window->close();
  // The window is expected to delete itself on close. Its deletion only happens when
  // deferred-delete events are delivered, so they are flushed here before the QPointer is checked.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "closed and gone";
  output::simulateNoPrinters(false);
}

}  // namespace
}  // namespace canalix::shell
