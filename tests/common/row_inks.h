// The text colours a browse list paints on one row, read from its pixels:
// "amarillo", "rojo" and "blanco" for the inks the browsers use on their
// highlighted and selected rows.
#pragma once

#include <QImage>
#include <QString>
#include <set>

#include "ui/qt/browse_list.h"

namespace canalix::testing {

inline std::set<QString> rowInks(ui::BrowseList& list, int row, int firstColumn, int lastColumn) {
  const QImage shot = list.viewport()->grab().toImage();
  const QRect r = list.visualRect(list.model()->index(row, firstColumn))
                      .united(list.visualRect(list.model()->index(row, lastColumn)));
  std::set<QString> found;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 220 && c.green() > 220 && c.blue() < 60) found.insert("amarillo");
      if (c.red() > 220 && c.green() < 40 && c.blue() < 40) found.insert("rojo");
      if (c.red() > 240 && c.green() > 240 && c.blue() > 240) found.insert("blanco");
    }
  return found;
}

}  // namespace canalix::testing
