// The browse list of every screen: a list over a work area in its controlling
// order, within its scopes and filter, one row per visible record.
//
// It reads only what it shows. The number of rows is the order's key count
// (counted in the index); the rows are read in a window around the part of
// the list in view, each window positioned with ORDKEYGOTO, so that a table
// of any size opens and scrolls reading a few dozen records. A filter, or
// record order, has to read the records to count them: the engine reads them
// in large sequential reads (a few calls for thousands of records). Table
// text is Windows-1252 and is shown converted.
//
// The selected row and the area's current record are kept in step: choosing a
// row moves the area to its record, and followArea() selects the row of the
// record the area stands on after the screen moved it. refresh() reads the
// table again, showing what other copies of the program wrote.
#pragma once

#include <QColor>
#include <QIcon>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/table_engine.h"

namespace canalix::ui {

// One column, declared as data.
struct BrowseColumn {
  QString title;
  int width = 0;  // in pixels; 0 takes the list's default width
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  std::function<std::string(store::WorkArea&)> value;  // Windows-1252 text of the current record
  std::function<QIcon(store::WorkArea&)> icon = {};    // optional picture before the text
};

// The colours of one row; an empty colour keeps the list's own.
struct RowColours {
  std::optional<QColor> background;
  std::optional<QColor> text;
};

// A colour given in the Windows encoding: red + 256 * green + 65536 * blue.
QColor windowsColour(int encoded);

class BrowseModel;

class BrowseList : public QTableView {
  Q_OBJECT

 public:
  // Columns without a width fit their title and first rows, within these bounds.
  inline static constexpr int kDefaultColumnWidth = 60;
  inline static constexpr int kWidestDefault = 320;

  // The list stands on the area's current record (the first row when the
  // area is at end of file).
  BrowseList(store::WorkArea& area, std::vector<BrowseColumn> columns, QWidget* parent = nullptr);
  ~BrowseList() override;
  BrowseList(const BrowseList&) = delete;
  BrowseList& operator=(const BrowseList&) = delete;

  store::WorkArea& area() const { return area_; }
  void setRowColours(std::function<RowColours(store::WorkArea&)> colours);
  // Backgrounds by position in the order (the first row is position 1), for
  // rows whose colours give none.
  void setAlternatingBackgrounds(QColor even, QColor odd);
  // Runs first on every key; true when the screen took the key.
  void setKeyHandler(std::function<bool(QKeyEvent&)> handler) { keyHandler_ = std::move(handler); }
  // Letters typed on the list position it on the first key beginning with
  // them (soft seek in the controlling order); on by default.
  void setIncrementalSearch(bool on) { incremental_ = on; }
  const std::string& searchText() const { return search_; }

  // Reads the key count and the rows again (after a write, or to show what
  // other copies wrote) and selects the area's current record.
  void refresh();
  // Reads the rows in view again without counting them (after a change that
  // alters how rows look, not which rows there are).
  void redrawRows();
  // Selects the row of the area's current record; when the area is at end of
  // file, or on a record the list does not show, it goes to the first row.
  void followArea();
  // Selects `row` (clamped to the rows there are) and moves the area to its record.
  void goToRow(int row);
  // Number of rows (visible records).
  int rows() const;
  // Record number shown in `row`, 0 when there is none.
  uint32_t recordAt(int row) const;

 signals:
  void enterPressed();
  void spacePressed();
  void insertPressed();
  // A printable character typed on the list (after the key handler let it pass).
  void letterTyped(const QString& text);
  void recordDoubleClicked();
  void rightClicked(const QPoint& globalPos);
  // The area now stands on `recno` because the user chose its row.
  void currentRecordChanged(uint32_t recno);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void seekTyped(const QString& text);
  void sizeColumns();
  void selectRow(int row);

  store::WorkArea& area_;
  std::unique_ptr<BrowseModel> model_;
  std::function<bool(QKeyEvent&)> keyHandler_;
  bool incremental_ = true;
  bool syncing_ = false;  // selecting from the area: the area is not moved back
  std::string search_;
  QTimer searchReset_;
};

}  // namespace canalix::ui
