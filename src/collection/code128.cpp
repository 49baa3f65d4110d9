// Code 128: the character table, the choice of code set, the check character
// and the drawing of the bars; see code128.h.
#include "collection/code128.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace canalix::collection {
namespace {

// Bar and space widths of the characters 0 to 106, in modules.
constexpr std::string_view kWidths[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// Returns true for an empty text as well; code128Values rejects empty text before it asks, so only
// non-empty texts reach the set C branch.
bool allDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Maps a byte to its code set B value by subtracting 32, so 'A' (65) gives 33. Bytes outside 32 to
// 127, including every byte of a multi-byte UTF-8 character, throw instead.
int codeB(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 32 || code > 127) throw std::invalid_argument("carácter que el código 128 no admite");
  return code - 32;
}

}  // namespace

std::string_view code128Widths(int value) {
  // kStop (106) is the last index of kWidths, so 0 to 106 covers all 107 entries.
  if (value < 0 || value > kStop) throw std::out_of_range("valor de código 128 fuera de la tabla");
  return kWidths[value];
}

// The start value counts once and each later value is weighted by its index. Start B (104)
// followed by 'A' (33) gives 104 + 1*33 = 137, and 137 % 103 = 34. An empty vector gives 0.
int code128Check(const std::vector<int>& startAndData) {
  if (startAndData.empty()) return 0;
  long sum = startAndData.front();
  for (std::size_t i = 1; i < startAndData.size(); ++i) sum += long(i) * startAndData[i];
  return int(sum % 103);
}

// "12345" gives start C (105), 12, 34, then code B (100) and '5' as 21. The check is 105 + 12 +
// 2*34 + 3*100 + 4*21 = 569, and 569 % 103 = 54, followed by stop.
std::vector<int> code128Values(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("texto vacío para el código 128");
  std::vector<int> values;
  if (allDigits(text)) {
    values.push_back(kStartC);
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2) values.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
    if (i < text.size()) {
      values.push_back(kCodeB);
      values.push_back(codeB(text[i]));
    }
  } else {
    values.push_back(kStartB);
    for (char c : text) values.push_back(codeB(c));
  }
  // The check is computed before the stop is pushed, so it covers only the start and data values,
  // as code128Check expects.
  values.push_back(code128Check(values));
  values.push_back(kStop);
  return values;
}

std::vector<int> code128Modules(std::string_view text) {
  std::vector<int> modules;
  for (int value : code128Values(text))
    for (char w : code128Widths(value)) modules.push_back(w - '0');
  return modules;
}

int drawCode128(output::PageCanvas& job, std::string_view text, double rowCm, double colCm, double moduleCm,
                double heightCm) {
  const std::vector<int> modules = code128Modules(text);
  // Centimetres become inches, then pixels. At 600 per inch, 0.025 cm gives 5.9, rounded to 6
  // pixels; at 96 per inch it gives 0.94, rounded to 1. The max keeps a module from vanishing on
  // coarse devices.
  const int module = std::max(1, int(std::lround(moduleCm / 2.54 * job.nLogPixelX())));
  const output::PixelPoint corner = job.Cmtr2Pix(rowCm, colCm);
  const int height = int(std::lround(heightCm / 2.54 * job.nLogPixelY()));
  const output::PrintBrush black{output::kBlack};
  int col = corner.col;
  bool bar = true;
  // Modules alternate bar and space starting with a bar, so only bars are filled. Spaces just
  // advance col.
  for (int width : modules) {
    const int right = col + width * module;
    if (bar) job.FillRect({corner.row, col, corner.row + height, right}, black);
    col = right;
    bar = !bar;
  }
  return col - corner.col;
}

}  // namespace canalix::collection
