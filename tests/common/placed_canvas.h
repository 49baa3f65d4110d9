// A page canvas that keeps what a printout draws where: every text with its
// position, the pictures, and counts of pages and fills, on an A4 device of
// 600 pixels per inch without margins, so that a position in centimetres
// maps to the pixel the printout asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"

namespace canalix::testing {

class PlacedCanvas : public output::PageCanvas {
 public:
  struct Placed {
    int row = 0;
    int col = 0;
    std::string text;  // a picture's name for bitmaps
  };

  PlacedCanvas() : geometry_(output::sheetGeometry(2100, 2970, false, 600, 0)) {}
  const output::PageGeometry& geometry() const override { return geometry_; }
  void StartPage() override { ++pages; }
  void EndPage() override {}
  void Say(int row, int col, std::string_view text, const output::PrintFont*, int, int, int, int) override {
    said.push_back({row, col, std::string(text)});
  }
  void Line(int, int, int, int, const output::PrintPen*) override {}
  void Box(int, int, int, int, const output::PrintPen*) override {}
  void FillRect(const output::PixelRect&, const output::PrintBrush&) override { ++fills; }
  void SayBitmap(int row, int col, std::string_view image, int, int) override {
    bitmaps.push_back({row, col, std::string(image)});
  }

  // The text drawn at (row, col) centimetres without its trailing blanks, or "(nada)".
  std::string at(double row, double col) const {
    const output::PixelPoint p = Cmtr2Pix(row, col);
    for (const Placed& t : said)
      if (t.row == p.row && t.col == p.col) return t.text.substr(0, t.text.find_last_not_of(' ') + 1);
    return "(nada)";
  }
  // Whether any text drawn holds `text`.
  bool saw(const std::string& text) const {
    for (const Placed& t : said)
      if (t.text.find(text) != std::string::npos) return true;
    return false;
  }

  int pages = 0;
  int fills = 0;
  std::vector<Placed> said;
  std::vector<Placed> bitmaps;

 private:
  output::PageGeometry geometry_;
};

}  // namespace canalix::testing
