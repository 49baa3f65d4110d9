// Shared browse columns.
#include "ui/qt/browse_columns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::ui::browse {

// Builds the columns and styles that the browsers share. Each maker gives a BrowseColumn with its
// title converted and its width passed through fitted. Its value function copies the field name
// and reads that field from the work area the list passes in, with one blank added on each side. A
// picture column loads its icon once and gives it, or an empty icon, for each record.
// markSelectedOnHighlight installs a delegate, parented to the list, that colours the highlighted
// row.
int fitted(int width, const char* title, int chars) {
  const QFontMetrics fm(QApplication::font());
  // The given widths assume about 5 pixels per character. A wider font scales them up and a
  // narrower one never shrinks them: an average of 8 gives a factor of 1.6, so a width of 100
  // becomes 160.
  const double factor = std::max(1.0, fm.averageCharWidth() / 5.0);
  // A width of 0 is returned before the minimums are applied, so BrowseList::sizeColumns sizes the
  // column from its title and the rows it has read.
  if (width == 0) return 0;
  const int header = fm.horizontalAdvance(QString::fromUtf8(title)) + 14;
  // This fits `chars` zeros plus two for the blanks, with 8 pixels of margin. When chars is 0
  // there is no content minimum.
  const int content = chars > 0 ? fm.horizontalAdvance(QString(chars + 2, '0')) + 8 : 0;
  // The widest of the icon width, the scaled width, the title and the content wins.
  return std::max({kIconColumn, int(std::lround(width * factor)), header, content});
}

QString lampStyle(bool lit) {
  return lit ? "background: #30d030; border-radius: 7px; border: 1px solid #207020;"
             : "background: #c8c8c8; border-radius: 7px; border: 1px solid #909090;";
}

QString counterStyle() { return "background: #1e2a1e; color: #7CFC7C; padding: 2px 8px; border-radius: 3px;"; }

namespace {
class HighlightDelegate : public QStyledItemDelegate {
 public:
  HighlightDelegate(BrowseList& list, std::function<bool(uint32_t)> marked)
      : QStyledItemDelegate(&list), list_(list), marked_(std::move(marked)) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Set on each paint, so a change in the selection shows the next time the row is drawn.
    // recordAt gives 0 for a row it cannot read, and `marked` then receives 0.
    option->palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    option->palette.setColor(QPalette::HighlightedText,
                             marked_(list_.recordAt(index.row())) ? QColor(255, 255, 0) : QColor(255, 255, 255));
  }

 private:
  BrowseList& list_;
  std::function<bool(uint32_t)> marked_;
};
}  // namespace

void markSelectedOnHighlight(BrowseList& list, std::function<bool(uint32_t recno)> marked) {
  list.setItemDelegate(new HighlightDelegate(list, std::move(marked)));
}

// A text cell: the field with one blank before and after.
BrowseColumn text(const char* title, int width, const char* field, Qt::Alignment align, int chars) {
  // RTRIM drops the trailing blanks of a fixed-width field, so the padding stays a single blank.
  return {ui::toQt(title), fitted(width, title, chars), align,
          [f = std::string(field)](store::WorkArea& a) { return " " + output::RTRIM(a.getText(f)) + " "; }};
}
BrowseColumn number(const char* title, int width, const char* field, int digits, int decimals,
                    Qt::Alignment align) {
  return {ui::toQt(title), fitted(width, title, digits), align,
          [f = std::string(field), digits, decimals](store::WorkArea& a) {
            return " " + output::STR(a.getNumber(f), digits, decimals) + " ";
          }};
}
BrowseColumn date(const char* title, int width, const char* field) {
  // The minimum is ten characters for a date, and the column is always left-aligned.
  return {ui::toQt(title), fitted(width, title, 10), kLeft,
          [f = std::string(field)](store::WorkArea& a) { return " " + output::DTOC(a.getDate(f)) + " "; }};
}
// A column of pictures: `show` says whether the record has one.
BrowseColumn picture(const char* title, std::string_view bitmap, std::function<bool(store::WorkArea&)> show) {
  // The value function is left empty, so BrowseModel::readRow shows no text for this column. The
  // icon is loaded here once, not for every row.
  return {ui::toQt(title), kIconColumn, kCentre, {}, [icon = ui::bitmapIcon(bitmap), show](store::WorkArea& a) {
            return show(a) ? icon : QIcon();
          }};
}

}  // namespace canalix::ui::browse
