// Code 128 bar codes: the symbol values of a text and the bars that draw them.
//
// A symbol is a start character, one data character per symbol value, the
// check character and the stop character. Each character but the stop is
// eleven modules wide: three bars and three spaces of 1 to 4 modules, bar
// first; the stop is thirteen modules (four bars, three spaces). The check
// value is the start value plus the sum of each data value times its
// position (1, 2, ...), modulo 103.
//
// A text of digits only is written in code set C (start C, value 105), one
// character per pair of digits; an odd last digit is written after a switch
// to code set B (value 100). Any other text is written in code set B (start B,
// value 104): each character from blank (32) to DEL (127) is its code less 32.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"

namespace canalix::collection {

inline constexpr int kStartB = 104;
inline constexpr int kStartC = 105;
inline constexpr int kCodeB = 100;
inline constexpr int kStop = 106;

// The widths of bars and spaces of the character of `value` (0 to 106), bar
// first: six digits, seven for the stop.
std::string_view code128Widths(int value);

// The symbol values of `text`: start, data, check and stop. Throws
// std::invalid_argument for an empty text or a character code set B cannot
// write (below blank, above DEL).
std::vector<int> code128Values(std::string_view text);

// The check value of `values`, a start value followed by data values.
int code128Check(const std::vector<int>& startAndData);

// The bars of `text` as runs of modules: each element is the width in modules
// of a bar or a space, alternating, starting with a bar.
std::vector<int> code128Modules(std::string_view text);

// Draws the bars of `text` on `job`, black, the top-left corner at (rowCm,
// colCm): each module `moduleCm` wide rounded to whole device pixels (at least
// one), every bar `heightCm` high. Returns the width drawn in device pixels.
int drawCode128(output::PageCanvas& job, std::string_view text, double rowCm, double colCm,
                double moduleCm = 0.025, double heightCm = 1.5);

}  // namespace canalix::collection
