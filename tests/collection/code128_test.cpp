// The Code 128 encoder: its character table, the code set chosen for a text,
// the check character, and the bars drawn on a canvas.
#include "collection/code128.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace canalix::collection {
namespace {

// Each of the 106 non-stop characters is six widths alternating bar and space, summing to 11
// modules. Bars sit at even positions. No two characters share a pattern.
TEST(Code128, EveryCharacterIsElevenModulesWithEvenBarsAndTheTableHasNoTwins) {
  std::set<std::string_view> seen;
  for (int v = 0; v < kStop; ++v) {
    const std::string_view w = code128Widths(v);
    ASSERT_EQ(w.size(), 6u) << v;
    int total = 0, bars = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      total += w[i] - '0';
      if (i % 2 == 0) bars += w[i] - '0';
    }
    EXPECT_EQ(total, 11) << v;
    EXPECT_EQ(bars % 2, 0) << "bars of a character always add up to an even width: " << v;
    EXPECT_TRUE(seen.insert(w).second) << v;
  }
  // Stop alone has seven widths (13 modules), and values above it are rejected.
  EXPECT_EQ(code128Widths(kStop), "2331112");
  EXPECT_THROW(code128Widths(107), std::out_of_range);
}

TEST(Code128, ValuesOfDigitsAndOfOtherTexts) {
  struct Case {
    const char* text;
    std::vector<int> values;
    const char* why;
  };
  // The check is the start value plus each data value times its position, modulo 103. For "123":
  // 105 + 12 + 2·100 + 3·19 = 374, and 374 mod 103 = 65. Digits pair up under start C, and an odd
  // trailing digit switches to code B (100) and is coded as its code B value 19.
  const std::vector<Case> cases = {
      {"12", {105, 12, (105 + 12) % 103, 106}, "digits in pairs under start C"},
      {"0099", {105, 0, 99, (105 + 0 + 2 * 99) % 103, 106}, "leading zeros kept"},
      {"123", {105, 12, 100, 19, (105 + 12 + 2 * 100 + 3 * 19) % 103, 106}, "an odd last digit after code B"},
      {"A", {104, 33, (104 + 33) % 103, 106}, "a letter: start B"},
      {"9A", {104, 25, 33, (104 + 25 + 2 * 33) % 103, 106}, "one letter puts the whole text in code B"},
      {" ~", {104, 0, 94, (104 + 0 + 2 * 94) % 103, 106}, "the ends of code B"},
  };
  for (const Case& c : cases) EXPECT_EQ(code128Values(c.text), c.values) << c.why;
  EXPECT_THROW(code128Values(""), std::invalid_argument);
  EXPECT_THROW(code128Values("A\x01"), std::invalid_argument);
  EXPECT_THROW(code128Values("\xD1"), std::invalid_argument) << "an Ñ has no place in code B";
}

TEST(Code128, ModulesOfASymbolFromStartToStop) {
  // Start C, "12" and the check are 11 modules each, plus 13 for stop: 33 + 13 = 46. That is 3 × 6
  // + 7 = 25 widths.
  const std::vector<int> m = code128Modules("12");
  // start C, "12", the check, stop: 3 x 11 + 13 modules.
  int total = 0;
  for (int w : m) total += w;
  EXPECT_EQ(total, 46);
  EXPECT_EQ(m.size(), 3u * 6 + 7);
  const std::vector<int> startC = {2, 1, 1, 2, 3, 2};
  EXPECT_TRUE(std::equal(startC.begin(), startC.end(), m.begin()));
  const std::vector<int> stop = {2, 3, 3, 1, 1, 1, 2};
  EXPECT_TRUE(std::equal(stop.begin(), stop.end(), m.end() - 7));
}

class BarCanvas : public output::PageCanvas {
 public:
  BarCanvas() : geometry_(output::sheetGeometry(2100, 2970, false, 600, 0)) {}
  const output::PageGeometry& geometry() const override { return geometry_; }
  void StartPage() override {}
  void EndPage() override {}
  void Say(int, int, std::string_view, const output::PrintFont*, int, int, int, int) override {}
  void Line(int, int, int, int, const output::PrintPen*) override {}
  void Box(int, int, int, int, const output::PrintPen*) override {}
  // Every bar arrives as one filled rectangle. Spaces are never drawn, so gaps show up only
  // between rectangles.
  void FillRect(const output::PixelRect& r, const output::PrintBrush& b) override {
    bars.push_back(r);
    colours.push_back(b.colour);
  }
  void SayBitmap(int, int, std::string_view, int, int) override {}
  std::vector<output::PixelRect> bars;
  std::vector<int> colours;

 private:
  output::PageGeometry geometry_;
};

TEST(Code128, BarsDrawnInWholePixelModulesFromTheCorner) {
  BarCanvas canvas;
  // The return value is the symbol's width in pixels. 24.0 and 2.25 are the top-left corner in
  // centimetres.
  const int width = drawCode128(canvas, "12", 24.0, 2.25);
  // 0.025 cm at 600 dpi is 5.9 pixels: 6 per module; 46 modules.
  EXPECT_EQ(width, 46 * 6);
  // Each character draws three bars and stop draws four: 3 × 3 + 4 = 13 rectangles.
  ASSERT_EQ(canvas.bars.size(), 3u * 3 + 4);
  const output::PixelPoint corner = canvas.Cmtr2Pix(24.0, 2.25);
  EXPECT_EQ(canvas.bars.front().left, corner.col);
  EXPECT_EQ(canvas.bars.front().right, corner.col + 12) << "start C begins with a bar of two modules";
  EXPECT_EQ(canvas.bars.back().right, corner.col + width);
  for (const output::PixelRect& r : canvas.bars) {
    EXPECT_EQ(r.top, corner.row);
    // 1.5 cm at 600 dpi is 354.3 pixels, truncated to 354.
    EXPECT_EQ(r.bottom - r.top, 354) << "1.5 cm at 600 dpi";
  }
  for (int c : canvas.colours) EXPECT_EQ(c, output::kBlack);
}

}  // namespace
}  // namespace canalix::collection
