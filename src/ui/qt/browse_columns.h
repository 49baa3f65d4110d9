// The columns and the indicator lamp the browsers share: text, number, date
// and picture cells over a field, sized for the desktop's font.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

#include "store/table_engine.h"
#include "ui/qt/browse_list.h"

namespace canalix::ui::browse {

inline constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr Qt::Alignment kCentre = Qt::AlignCenter;
// A column of pictures is never narrower than its picture.
inline constexpr int kIconColumn = 26;

// The column widths are given for the small dialog font the lists were laid
// out in; they grow with the font the desktop uses, never leave a short
// value (`chars` characters with its two blanks) or the title cut off.
int fitted(int width, const char* title, int chars);
// The style of the lamp beside a "show inactive" box.
QString lampStyle(bool lit);
// The style of a browser's record counter: light digits on a dark panel.
QString counterStyle();
// The highlighted row of `list` writes its text yellow when `marked` says its
// record is selected, white otherwise, on a navy bar.
void markSelectedOnHighlight(BrowseList& list, std::function<bool(uint32_t recno)> marked);

// A text cell: the field with one blank before and after.
BrowseColumn text(const char* title, int width, const char* field, Qt::Alignment align = kLeft, int chars = 0);
// A number in `digits` characters with `decimals`, with a blank each side.
BrowseColumn number(const char* title, int width, const char* field, int digits, int decimals,
                    Qt::Alignment align = kRight);
BrowseColumn date(const char* title, int width, const char* field);
// A column of pictures: `show` says whether the record has one.
BrowseColumn picture(const char* title, std::string_view bitmap, std::function<bool(store::WorkArea&)> show);

}  // namespace canalix::ui::browse
