#include "ui/qt/browse_list.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "output/cp1252.h"
#include "ui/qt/qt_text.h"

namespace canalix::ui {

QColor windowsColour(int encoded) {
  return QColor(encoded & 0xFF, (encoded >> 8) & 0xFF, (encoded >> 16) & 0xFF);
}

namespace {

// Rows read at a time around the row asked for.
constexpr int kWindowRows = 64;

// Puts the area back on the record it stood on, whatever a read moved it to.
class KeepPosition {
 public:
  explicit KeepPosition(store::WorkArea& area) : area_(area), recno_(area.RECNO()), eof_(area.Eof()) {}
  ~KeepPosition() { area_.DBGOTO(eof_ ? area_.LASTREC() + 1 : recno_); }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  store::WorkArea& area_;
  uint32_t recno_;
  bool eof_;
};


}  // namespace

// The rows of the list: a window of read rows over the area's order.
class BrowseModel : public QAbstractTableModel {
 public:
  struct Row {
    uint32_t recno = 0;
    std::vector<QString> cells;
    std::vector<QIcon> icons;
    RowColours colours;
  };

  BrowseModel(store::WorkArea& area, std::vector<BrowseColumn> columns)
      : area_(area), columns_(std::move(columns)) {}

  void setColours(std::function<RowColours(store::WorkArea&)> colours) {
    beginResetModel();
    colours_ = std::move(colours);
    window_.clear();
    endResetModel();
  }

  const std::vector<BrowseColumn>& columns() const { return columns_; }

  void setAlternating(QColor even, QColor odd) {
    beginResetModel();
    alternating_ = {even, odd};
    endResetModel();
  }

  // Forgets the rows read; the view reads those it shows again.
  void forgetRows() {
    window_.clear();
    if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
  }

  // Counts the rows again and forgets the rows read.
  void reload() {
    beginResetModel();
    window_.clear();
    count_ = countRows();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(columns_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= count_) return {};
    const BrowseColumn& column = columns_[size_t(index.column())];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(column.alignment);
    const Row* r = row(index.row());
    if (!r) return {};
    switch (role) {
      case Qt::DisplayRole:
        return r->cells[size_t(index.column())];
      case Qt::DecorationRole:
        return r->icons[size_t(index.column())].isNull() ? QVariant()
                                                         : QVariant(r->icons[size_t(index.column())]);
      case Qt::BackgroundRole:
        if (r->colours.background) return *r->colours.background;
        if (alternating_) return (index.row() + 1) % 2 == 0 ? alternating_->first : alternating_->second;
        return {};
      case Qt::ForegroundRole:
        return r->colours.text ? QVariant(*r->colours.text) : QVariant();
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return columns_[size_t(section)].title;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[size_t(section)].alignment);
    return {};
  }

  // The row `n`, read with its window when it is not in the current one;
  // null past the last record (the table shrank since the count).
  const Row* row(int n) const {
    if (n < windowStart_ || n >= windowStart_ + int(window_.size())) readWindow(n);
    const int at = n - windowStart_;
    return at >= 0 && at < int(window_.size()) ? &window_[size_t(at)] : nullptr;
  }

  // The rows read last.
  const std::vector<Row>& window() const { return window_; }

  // The row of the area's current record, or -1 at end of file.
  int rowOfCurrent() const {
    if (area_.Eof()) return -1;
    // In key order, under a filter too (the engine reads the records of the
    // keys above in bulk); in record order a walk.
    if (area_.INDEXORD() != 0) return int(area_.ORDKEYNO()) - 1;
    const uint32_t want = area_.RECNO();
    KeepPosition keep(area_);
    int n = 0;
    for (area_.DBGOTOP(); !area_.Eof(); area_.DBSKIP(), ++n)
      if (area_.RECNO() == want) return n;
    return -1;
  }

 private:
  // Under a filter, or in record order, the engine reads the records in bulk.
  int countRows() const { return int(area_.visibleCount()); }

  void readWindow(int n) const {
    window_.clear();
    windowStart_ = std::max(0, n - kWindowRows / 4);
    KeepPosition keep(area_);
    const store::ReadBurst burst(area_);
    if (!area_.ORDKEYGOTO(uint32_t(windowStart_ + 1))) return;
    for (int i = 0; i < kWindowRows && windowStart_ + i < count_ && !area_.Eof(); ++i) {
      window_.push_back(readRow());
      area_.DBSKIP();
    }
  }

  Row readRow() const {
    Row r;
    r.recno = area_.RECNO();
    for (const BrowseColumn& c : columns_) {
      r.cells.push_back(c.value ? toQt(output::utf8FromCp1252(c.value(area_))) : QString());
      r.icons.push_back(c.icon ? c.icon(area_) : QIcon());
    }
    if (colours_) r.colours = colours_(area_);
    return r;
  }

  store::WorkArea& area_;
  std::vector<BrowseColumn> columns_;
  std::function<RowColours(store::WorkArea&)> colours_;
  std::optional<std::pair<QColor, QColor>> alternating_;  // even, odd positions
  int count_ = 0;
  mutable int windowStart_ = 0;
  mutable std::vector<Row> window_;
};

BrowseList::BrowseList(store::WorkArea& area, std::vector<BrowseColumn> columns, QWidget* parent)
    : QTableView(parent), area_(area), model_(std::make_unique<BrowseModel>(area, std::move(columns))) {
  setModel(model_.get());
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  setTextElideMode(Qt::ElideNone);
  searchReset_.setSingleShot(true);
  searchReset_.setInterval(1500);
  connect(&searchReset_, &QTimer::timeout, this, [this] { search_.clear(); });
  refresh();
  sizeColumns();
}

void BrowseList::sizeColumns() {
  // Widths were measured in a smaller system font: a column is never narrower
  // than its title. A column without width fits its title and the rows read
  // so far (nothing more is read for it).
  const QFontMetrics text = fontMetrics();
  const QFontMetrics title = horizontalHeader()->fontMetrics();
  const auto& cols = model_->columns();
  if (rows() > 0) model_->row(std::max(0, currentIndex().row()));  // the rows the view shows first
  for (size_t i = 0; i < cols.size(); ++i) {
    int width = title.horizontalAdvance(cols[i].title) + 16;
    if (cols[i].width > 0) {
      width = std::max(width, cols[i].width);
    } else {
      width = std::max(width, kDefaultColumnWidth);
      for (const BrowseModel::Row& r : model_->window())
        width = std::max(width, text.horizontalAdvance(r.cells[i]) + 12);
      width = std::min(width, kWidestDefault);
    }
    setColumnWidth(int(i), width);
  }
}

BrowseList::~BrowseList() { setModel(nullptr); }

void BrowseList::setRowColours(std::function<RowColours(store::WorkArea&)> colours) {
  model_->setColours(std::move(colours));
  followArea();
}

void BrowseList::setAlternatingBackgrounds(QColor even, QColor odd) {
  model_->setAlternating(even, odd);
  followArea();
}

void BrowseList::redrawRows() {
  model_->forgetRows();
  viewport()->update();
}

int BrowseList::rows() const { return model_->rowCount(); }

uint32_t BrowseList::recordAt(int row) const {
  if (row < 0 || row >= rows()) return 0;
  const BrowseModel::Row* r = model_->row(row);
  return r ? r->recno : 0;
}

void BrowseList::refresh() {
  syncing_ = true;
  model_->reload();
  syncing_ = false;
  followArea();
}

void BrowseList::followArea() {
  if (area_.Eof()) area_.DBGOTOP();
  const int row = model_->rowOfCurrent();
  if (row < 0 && rows() > 0) return goToRow(0);
  selectRow(row);
}

void BrowseList::goToRow(int row) {
  if (rows() == 0) return;
  row = std::clamp(row, 0, rows() - 1);
  const QModelIndex index = model_->index(row, std::max(0, currentIndex().column()));
  if (index == currentIndex()) {
    area_.DBGOTO(recordAt(row));
    return;
  }
  setCurrentIndex(index);
  scrollTo(index);
}

void BrowseList::selectRow(int row) {
  syncing_ = true;
  if (row < 0) {
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
  } else {
    const QModelIndex index = model_->index(row, std::max(0, currentIndex().column()));
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  }
  syncing_ = false;
}

void BrowseList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  const uint32_t recno = recordAt(current.row());
  if (recno == 0) return;
  area_.DBGOTO(recno);
  emit currentRecordChanged(recno);
}

void BrowseList::keyPressEvent(QKeyEvent* event) {
  if (keyHandler_ && keyHandler_(*event)) return event->accept();
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit enterPressed();
      return event->accept();
    case Qt::Key_Space:
      emit spacePressed();
      return event->accept();
    case Qt::Key_Insert:
      emit insertPressed();
      return event->accept();
    case Qt::Key_Home:
    case Qt::Key_End:
      // The first and the last record, not the first and last column.
      search_.clear();
      goToRow(event->key() == Qt::Key_Home ? 0 : rows() - 1);
      return event->accept();
    default:
      break;
  }
  const QString text = event->text();
  if (plain && text.size() == 1 && text[0].isPrint()) {
    emit letterTyped(text);
    if (incremental_) seekTyped(text);
    return event->accept();
  }
  search_.clear();
  QTableView::keyPressEvent(event);
}

void BrowseList::seekTyped(const QString& text) {
  if (area_.INDEXORD() == 0) return;
  const std::string typed = output::cp1252FromUtf8(fromQt(text.toUpper()));
  const uint32_t before = area_.RECNO();
  const bool wasEof = area_.Eof();
  search_ += typed;
  searchReset_.start();
  area_.DBSEEK(search_, /*soft=*/true);
  if (area_.Eof()) {
    // Nothing at or after the text: stay where the list stood.
    area_.DBGOTO(wasEof ? area_.LASTREC() + 1 : before);
    search_.resize(search_.size() - typed.size());
    return;
  }
  followArea();
  emit currentRecordChanged(area_.RECNO());
}

void BrowseList::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::RightButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) setCurrentIndex(index);
  emit rightClicked(event->globalPosition().toPoint());
}

void BrowseList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) return;
  emit recordDoubleClicked();
}

}  // namespace canalix::ui
