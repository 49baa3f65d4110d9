// The print preview; see preview_window.h.
//
// The pages are drawn from their recorded pictures at the scale of the view,
// antialiased, each on a white sheet with a shadow over a grey background. The
// whole-page scale fits the sheet's height (both sheets' when two are shown) to
// the window; a zoom multiplies that scale by the factor and lets the view scroll.
#include "output/preview_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "output/print_pages_dialog.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_port.h"
#include "ui/qt/qt_text.h"
#include "ui/ui_port.h"

namespace canalix::output {
namespace {

// A refused command, such as a page beyond either end or two pages with one page or a landscape
// sheet, sounds this tone through the UI port and leaves the view as it is.
constexpr int kRefuseHz = 880;
constexpr int kRefuseMs = 120;
// This is the largest zoom factor. The Factor submenu and the tool-bar box both list 1 to this
// value, and setFactor ignores anything outside that range.
constexpr int kMaxFactor = 9;
constexpr int kMargin = 24;  // grey around the sheets, screen pixels
constexpr int kGap = 24;     // between two sheets
constexpr int kShadow = 5;
const QColor kBackground(0x6e, 0x72, 0x78);

// Only one preview may be open at a time. QPointer turns null by itself when that window is
// destroyed, so a closed preview never blocks the next one.
QPointer<PreviewWindow>& openWindow() {
  static QPointer<PreviewWindow> window;
  return window;
}

// Returns the first visible main window that is neither `except` nor a preview. RPREVIEW hides it
// while a modal preview runs.
QWidget* applicationMainWindow(QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != except && w->isVisible() && qobject_cast<QMainWindow*>(w) && !qobject_cast<PreviewWindow*>(w)) {
      return w;
    }
  }
  return nullptr;
}

void showOnTop(QWidget& window) {
  window.showMaximized();
  window.raise();
  window.activateWindow();
}

}  // namespace

// The sheets of the preview, laid out and drawn at the window's scale.
class PreviewPageView : public QWidget {
 public:
  explicit PreviewPageView(PreviewWindow& window) : window_(window) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // The pages shown, 1-based.
  std::vector<int> shownPages() const {
    // Two pages show a pair starting at the current page, pulled back by one on the last page:
    // with 5 pages and page 5 current, pages 4 and 5 are shown. Two-page mode is only entered with
    // at least two pages.
    if (!window_.twoPages_) return {window_.current_};
    const int first = std::min(window_.current_, window_.pageCount() - 1);
    return {first, first + 1};
  }

  // The scale that fits the shown sheets in `area` (screen pixels per device pixel).
  double fitScale(QSize area) const {
    double width = 0;
    double height = 0;
    const std::vector<int> pages = shownPages();
    for (int p : pages) {
      const PageGeometry& g = window_.job_.pages()[size_t(p - 1)].geometry;
      width += g.paperWidthPx;
      height = std::max<double>(height, g.paperHeightPx);
    }
    // Side by side, the widths add up and the taller sheet sets the height. For example, a 1100 x
    // 800 area with two 4960 x 7016 sheets gives 1028 / 9920 = 0.104 across and 752 / 7016 = 0.107
    // down, so 0.104 is used.
    const double availableW = area.width() - 2 * kMargin - kGap * (int(pages.size()) - 1);
    const double availableH = area.height() - 2 * kMargin;
    if (width <= 0 || height <= 0) return 1;
    // The scale never drops below 0.01, so a tiny window still has a positive scale. A page with
    // no size falls back to 1.
    return std::max(0.01, std::min(availableW / width, availableH / height));
  }

  // The scale fits the area that updateView sets, not the view's own size, so the enlarged view of
  // a zoom does not feed back into its scale.
  double scale() const { return fitScale(fitArea_) * (window_.zoomed_ ? window_.factor_ : 1); }

  QSize contentSize() const {
    const double s = scale();
    double width = 0;
    double height = 0;
    const std::vector<int> pages = shownPages();
    for (int p : pages) {
      const PageGeometry& g = window_.job_.pages()[size_t(p - 1)].geometry;
      width += g.paperWidthPx * s;
      height = std::max(height, g.paperHeightPx * s);
    }
    // The content is the sheets at that scale plus the grey margin all round and the gap between
    // sheets. updateView sizes the view from it.
    return QSize(int(width) + 2 * kMargin + kGap * (int(pages.size()) - 1), int(height) + 2 * kMargin);
  }

  // Where each shown sheet lies in the view.
  std::vector<QRectF> sheetRects() const {
    const double s = scale();
    const QSize content = contentSize();
    // When the view is larger than the content, the sheets are centred in it. Otherwise they start
    // at the margin and the scroll area scrolls.
    double x = std::max(0, (width() - content.width()) / 2) + kMargin;
    const double top = std::max(0, (height() - content.height()) / 2) + kMargin;
    std::vector<QRectF> rects;
    for (int p : shownPages()) {
      const PageGeometry& g = window_.job_.pages()[size_t(p - 1)].geometry;
      rects.emplace_back(x, top, g.paperWidthPx * s, g.paperHeightPx * s);
      x += g.paperWidthPx * s + kGap;
    }
    return rects;
  }

  void setFitArea(QSize area) { fitArea_ = area; }

 protected:
  // The whole widget is filled first, as WA_OpaquePaintEvent from the constructor requires. Each
  // sheet's shadow is drawn first so the white sheet covers all but its offset edge; then come the
  // recorded picture and a thin border.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const std::vector<int> pages = shownPages();
    const std::vector<QRectF> rects = sheetRects();
    for (size_t i = 0; i < pages.size(); ++i) {
      const QRectF sheet = rects[i];
      painter.fillRect(sheet.translated(kShadow, kShadow), QColor(0, 0, 0, 90));
      painter.fillRect(sheet, Qt::white);
      // picture() reads the page's file only on first use.
      drawRecordedPage(painter, window_.picture(pages[i]),
                       window_.job_.pages()[size_t(pages[i] - 1)].geometry, sheet);
      painter.setPen(QPen(QColor(60, 60, 60), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(sheet);
    }
  }

  // A double-click zooms on the point clicked, kept as a fraction of its sheet so scrollTo can
  // bring it to the middle after the scale changes. When already zoomed, it returns to the whole
  // page.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (window_.zoomed_) {
      window_.unzoom();
      return;
    }
    const std::vector<int> pages = shownPages();
    const std::vector<QRectF> rects = sheetRects();
    for (size_t i = 0; i < rects.size(); ++i) {
      const QRectF& r = rects[i];
      if (!r.contains(event->position())) continue;
      // zoomAt leaves two-page mode, so the clicked sheet becomes current and is the one enlarged.
      if (window_.twoPages_) window_.current_ = pages[i];
      window_.zoomAt(QPointF((event->position().x() - r.left()) / r.width(),
                             (event->position().y() - r.top()) / r.height()));
      return;
    }
    // A click on the grey background zooms on the middle of the current sheet.
    window_.zoomAt(QPointF(0.5, 0.5));
  }

 private:
  PreviewWindow& window_;
  QSize fitArea_{800, 600};
};

// An empty job opens nothing, and a second preview is refused with an alert while one is open.
void RPREVIEW(RecordedJob job, ui::UiPort& ui, bool modal, QWidget* mainWindow) {
  if (job.empty()) return;
  if (openWindow()) {
    ui.alert("Ya hay una vista previa abierta; ciérrela antes de abrir otra.", "Vista previa");
    return;
  }
  // The preview is modal over the screen that asked for it: a modal browser
  // below would otherwise keep the keyboard and the mouse from it.
  QWidget* caller = ui::boxParent();
  auto* window = new PreviewWindow(std::move(job), ui, caller);
  window->setWindowFlag(Qt::Window);
  window->setWindowModality(Qt::ApplicationModal);
  // Closing deletes the window, which emits destroyed. The modal loop below ends on that signal,
  // and the destructor clears openWindow.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // When not modal, the window is shown and left running, and the call returns at once.
  if (!modal) {
    showOnTop(*window);
    return;
  }
  QWidget* main = mainWindow ? mainWindow : applicationMainWindow(window);
  // With the main window hidden, the preview can be the last window. Quitting when it closes is
  // turned off for the loop and then restored.
  const bool quitOnLast = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  if (main) main->hide();
  // A local event loop runs until the preview is destroyed, so the call returns only after the
  // user closes it.
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  showOnTop(*window);
  loop.exec();
  if (main) main->show();
  QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

PreviewWindow::PreviewWindow(RecordedJob job, ui::UiPort& ui, QWidget* parent)
    : QMainWindow(parent), job_(std::move(job)), ui_(ui) {
  // The window registers itself at once so RPREVIEW and open() see it. The destructor undoes this
  // only if it is still the registered window.
  openWindow() = this;
  // There is one slot per page, filled lazily by picture(); loaded_ records which slots have been
  // read.
  pictures_.resize(size_t(job_.pageCount()));
  loaded_.assign(size_t(job_.pageCount()), false);
  setWindowTitle(ui::toQt(job_.documentName()));
  resize(1100, 820);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new PreviewPageView(*this);
  scroll_->setWidget(view_);
  setCentralWidget(scroll_);
  // The filter sees resizes of the scroll area, and keys and wheel turns on the viewport and the
  // view, whichever of them receives them.
  scroll_->installEventFilter(this);
  scroll_->viewport()->installEventFilter(this);
  view_->installEventFilter(this);

  buildActions();
  statusBar()->showMessage(QStringLiteral("%1 páginas").arg(pageCount()));
  if (pageCount() == 1) statusBar()->showMessage(QStringLiteral("1 página"));
  updateView();
  view_->setFocus();
}

PreviewWindow::~PreviewWindow() {
  if (openWindow() == this) openWindow() = nullptr;
}

PreviewWindow* PreviewWindow::open() { return openWindow().data(); }

void PreviewWindow::buildActions() {
  ui::useBitmapTheme();
  // Each command gives its menu text, tip, icon name, slot (none means close the window),
  // shortcut, whether it goes on the tool bar, and its menu.
  struct Command {
    const char* menuText;
    const char* tip;
    const char* bitmap;
    void (PreviewWindow::*slot)();
    QKeySequence keys;
    bool onToolBar;
    int menu;  // 0 Fichero, 1 Página
  };
  const Command commands[] = {
      {"&Imprimir...", "Imprimir", "PRINT", &PreviewWindow::print, QKeySequence::Print, true, 0},
      {"Guardar como &PDF...", "Guardar como PDF", "PDF", &PreviewWindow::savePdf, QKeySequence::Save, true,
       0},
      {"&Salir", "Salir de la vista previa", "SALIR", nullptr, QKeySequence(Qt::Key_Escape), true, 0},
      {"&Primera", "Primera página", "PRIMERA", &PreviewWindow::firstPage, {}, true, 1},
      {"&Anterior", "Página anterior", "ANTERIOR", &PreviewWindow::previousPage, {}, true, 1},
      {"&Siguiente", "Página siguiente", "SIGUIENTE", &PreviewWindow::nextPage, {}, true, 1},
      {"Ú&ltima", "Última página", "ULTIMA", &PreviewWindow::lastPage, {}, true, 1},
      {"&Zoom", "Ampliar la página", "ZOOM", &PreviewWindow::zoom, QKeySequence::ZoomIn, true, 1},
      {"&Normal", "Página entera", "NOZOOM", &PreviewWindow::unzoom, QKeySequence::ZoomOut, false, 1},
      {"&Dos páginas", "Dos páginas", "DOSPAGINAS", &PreviewWindow::showTwoPages, {}, true, 1},
      {"&Una página", "Una página", "UNAPAGINA", &PreviewWindow::showOnePage, {}, false, 1},
  };

  QMenu* menus[] = {menuBar()->addMenu(QStringLiteral("&Fichero ")),
                    menuBar()->addMenu(QStringLiteral("&Página "))};
  QToolBar* bar = addToolBar(QStringLiteral("Vista previa"));
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);

  std::vector<QAction*> onBar;
  for (const Command& c : commands) {
    auto* action = new QAction(ui::bitmapIcon(c.bitmap), QString::fromUtf8(c.menuText), this);
    action->setToolTip(QString::fromUtf8(c.tip));
    action->setStatusTip(QString::fromUtf8(c.tip));
    if (!c.keys.isEmpty()) action->setShortcut(c.keys);
    if (c.slot) {
      connect(action, &QAction::triggered, this, c.slot);
    } else {
      connect(action, &QAction::triggered, this, &QWidget::close);
    }
    QMenu* menu = menus[c.menu];
    menu->addAction(action);
    // Separators follow the PDF item in Fichero and the last-page item in Página. The Factor
    // submenu follows the Normal item.
    if (c.slot == &PreviewWindow::savePdf || c.slot == &PreviewWindow::lastPage) menu->addSeparator();
    if (c.slot == &PreviewWindow::unzoom) {
      QMenu* factorMenu = menu->addMenu(QStringLiteral("&Factor"));
      for (int f = 1; f <= kMaxFactor; ++f) {
        // Each factor item applies that factor, zooming first if the whole page is shown.
        factorMenu->addAction(QStringLiteral("&%1").arg(f), this, [this, f] { setFactor(f); });
      }
      menu->addSeparator();
    }
    if (c.slot == &PreviewWindow::zoom) zoomAction_ = action;
    if (c.slot == &PreviewWindow::showTwoPages) twoPagesAction_ = action;
    // onBar keeps the tool-bar commands in table order, which the index lists below rely on: 0
    // print, 1 PDF, 2 exit, 3 to 6 page moves, 7 zoom, 8 two pages.
    if (c.onToolBar) onBar.push_back(action);
  }
  // On the tool bar two pages is a switch: pressed again it returns to one page.
  twoPagesAction_->setCheckable(true);
  // The loop connected this action to showTwoPages. That link is dropped so the toggle is its only
  // handler, in the menu as on the tool bar.
  disconnect(twoPagesAction_, &QAction::triggered, this, nullptr);
  connect(twoPagesAction_, &QAction::triggered, this, [this] { twoPages_ ? showOnePage() : showTwoPages(); });
  // Tool bar order: pages, zoom and its factor, two pages, then print, PDF and exit.
  for (int i : {3, 4, 5, 6}) bar->addAction(onBar[size_t(i)]);
  bar->addSeparator();
  bar->addAction(onBar[7]);
  factors_ = new QComboBox;
  // Items are added for factors 1 to kMaxFactor in order, so item index + 1 is the factor. The
  // activated handler and updateView's setCurrentIndex(factor_ - 1) both rely on this.
  for (int f = 1; f <= kMaxFactor; ++f) factors_->addItem(QStringLiteral("x %1").arg(f), f);
  factors_->setToolTip(QStringLiteral("Factor de ampliación"));
  // The box takes no focus, so the arrows and page keys stay with the view.
  factors_->setFocusPolicy(Qt::NoFocus);
  connect(factors_, &QComboBox::activated, this, [this](int index) { setFactor(index + 1); });
  bar->addWidget(factors_);
  bar->addAction(onBar[8]);
  bar->addSeparator();
  // Print, PDF and exit are what a user comes for: named beside their pictures.
  for (int i : {0, 1, 2}) {
    bar->addAction(onBar[size_t(i)]);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(onBar[size_t(i)])))
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  bar->addSeparator();
  indicator_ = new QLabel;
  indicator_->setContentsMargins(12, 0, 12, 0);
  bar->addWidget(indicator_);
}

QString PreviewWindow::pageIndicator() const {
  if (pageCount() == 1) return QStringLiteral("Página %1").arg(current_);
  return QStringLiteral("Página %1 / %2").arg(current_).arg(pageCount());
}

// Pages are 1-based. The slot is marked loaded whatever load returns, so each file is read at most
// once.
const QPicture& PreviewWindow::picture(int page) {
  const size_t i = size_t(page - 1);
  if (!loaded_[i]) {
    pictures_[i].load(ui::pathToQt(job_.pages()[i].file));
    loaded_[i] = true;
  }
  return pictures_[i];
}

// Any landscape sheet rules out two pages.
bool PreviewWindow::landscape() const {
  return std::any_of(job_.pages().begin(), job_.pages().end(),
                     [](const RecordedPage& p) { return p.geometry.landscape(); });
}

void PreviewWindow::refuse() { ui_.tone(kRefuseHz, kRefuseMs); }

void PreviewWindow::goTo(int page) {
  // A page out of range, or the page already shown, is refused with the tone.
  if (page < 1 || page > pageCount() || page == current_) {
    refuse();
    return;
  }
  current_ = page;
  updateView();
  // A new page is shown from its top.
  scroll_->verticalScrollBar()->setValue(0);
}

// On the first page this asks for page 0, which goTo refuses with the tone. lastPage does the same
// on the last page.
void PreviewWindow::firstPage() { goTo(current_ == 1 ? 0 : 1); }
void PreviewWindow::previousPage() { goTo(current_ - 1); }
void PreviewWindow::nextPage() { goTo(current_ + 1); }
void PreviewWindow::lastPage() { goTo(current_ == pageCount() ? 0 : pageCount()); }

void PreviewWindow::zoom() {
  if (zoomed_) {
    unzoom();
    return;
  }
  // Zoom starts at the top centre of the sheet.
  zoomAt(QPointF(0.5, 0.0));
}

void PreviewWindow::zoomAt(QPointF sheetFraction) {
  // Zoom always shows one page, and a factor of 1 would not enlarge, so it becomes 2. The view is
  // resized before scrolling because the scroll ranges come from its new size.
  twoPages_ = false;
  zoomed_ = true;
  if (factor_ == 1) factor_ = 2;
  updateView();
  scrollTo(sheetFraction);
}

void PreviewWindow::unzoom() {
  zoomed_ = false;
  // The factor goes back to 1 so the factor box reads x 1 while the whole page shows.
  factor_ = 1;
  updateView();
}

void PreviewWindow::setFactor(int factor) {
  // Factors outside 1 to kMaxFactor are ignored. When not zoomed, the factor zooms on the top of
  // the sheet.
  if (factor < 1 || factor > kMaxFactor) return;
  factor_ = factor;
  if (!zoomed_) {
    zoomAt(QPointF(0.5, 0.0));
    return;
  }
  // This is the middle of the viewport as a fraction of the view, taken before the view is resized
  // and handed to scrollTo afterwards. A scroll value of 400, a viewport 800 wide and a view 1600
  // wide give (400 + 400) / 1600 = 0.5. max(1, ...) keeps the division off zero.
  const QPointF centre((scroll_->horizontalScrollBar()->value() + scroll_->viewport()->width() / 2.0) /
                           std::max(1, view_->width()),
                       (scroll_->verticalScrollBar()->value() + scroll_->viewport()->height() / 2.0) /
                           std::max(1, view_->height()));
  updateView();
  scrollTo(centre);
}

void PreviewWindow::showTwoPages() {
  // This is refused with fewer than two pages or any landscape sheet, the same test that disables
  // the action in updateView.
  if (pageCount() < 2 || landscape()) {
    refuse();
    return;
  }
  zoomed_ = false;
  factor_ = 1;
  twoPages_ = true;
  updateView();
}

void PreviewWindow::showOnePage() {
  twoPages_ = false;
  updateView();
}

// Brings the point at `fraction` of the first shown sheet to the middle of the viewport. A sheet
// at left 24 and 2000 wide, fraction 0.5 and an 800-wide viewport give x = 1024 and a scroll value
// of 624; the scroll bars keep values within their range.
void PreviewWindow::scrollTo(QPointF fraction) {
  const std::vector<QRectF> rects = view_->sheetRects();
  if (rects.empty()) return;
  const QRectF& sheet = rects.front();
  const double x = sheet.left() + fraction.x() * sheet.width();
  const double y = sheet.top() + fraction.y() * sheet.height();
  scroll_->horizontalScrollBar()->setValue(int(x - scroll_->viewport()->width() / 2.0));
  scroll_->verticalScrollBar()->setValue(int(y - scroll_->viewport()->height() / 2.0));
}

void PreviewWindow::updateView() {
  // The maximum viewport size leaves out the scroll bars, so the fit scale does not change when
  // they appear or go.
  const QSize area = scroll_->maximumViewportSize();
  view_->setFitArea(area);
  const QSize content = view_->contentSize();
  // When not zoomed, the view fills at least the area so sheetRects can centre the sheets. When
  // zoomed, the view takes the content's size.
  view_->resize(std::max(content.width(), zoomed_ ? 0 : area.width()),
                std::max(content.height(), zoomed_ ? 0 : area.height()));
  if (zoomed_) {
    // The scroll bars take room: the sheet stays centred in what is left.
    view_->resize(std::max(content.width(), scroll_->viewport()->width()),
                  std::max(content.height(), scroll_->viewport()->height()));
  }
  // A zoomed page scrolls in 20 x factor steps each way.
  for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()}) {
    const int steps = 20 * factor_;
    // The whole length is the range plus the page step. A range of 0 to 3000, a page step of 800
    // and factor 2 give 3800 / 40 = 95 pixels per arrow press, and never less than 1.
    bar->setSingleStep(std::max(1, (bar->maximum() - bar->minimum() + bar->pageStep()) / steps));
  }
  view_->update();
  indicator_->setText(pageIndicator());
  factors_->setCurrentIndex(factor_ - 1);
  zoomAction_->setText(zoomed_ ? QStringLiteral("&Normal") : QStringLiteral("&Zoom"));
  zoomAction_->setIcon(ui::bitmapIcon(zoomed_ ? "NOZOOM" : "ZOOM"));
  zoomAction_->setToolTip(zoomed_ ? QStringLiteral("Página entera") : QStringLiteral("Ampliar la página"));
  twoPagesAction_->setEnabled(pageCount() > 1 && !landscape());
  twoPagesAction_->setChecked(twoPages_);
  statusBar()->showMessage(zoomed_     ? QStringLiteral("Ampliación x %1").arg(factor_)
                           : twoPages_ ? QStringLiteral("Dos páginas")
                                       : QStringLiteral("Página entera"));
}

void PreviewWindow::print() {
  if (!printersInstalled()) {
    ui_.stop(kNoPrinterText);
    return;
  }
  // A single page prints without asking for a range.
  PageRange pages{1, 1};
  if (pageCount() > 1) {
    // The dialog starts from the current page, and a cancel prints nothing.
    PrintPagesDialog dialog(pageCount(), current_, ui_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    pages = dialog.pages();
  }
  QPrinter printer(QPrinter::HighResolution);
  // The job prints at high resolution on the default printer, with no printer dialog.
  printer.setPrinterName(defaultPrinterName());
  if (!printRecordedPages(job_, printer, pages.from, pages.to)) {
    ui_.stop("No se ha podido imprimir en la impresora " + NOMBREIMPRESORA() + ".");
  }
}

void PreviewWindow::savePdf() {
  std::string suggested = job_.documentName().empty() ? std::string("listado") : job_.documentName();
  // Slashes, backslashes and colons become underscores so the document name suggests a single file
  // name, not a path.
  for (char& c : suggested) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  // Offered among the user's documents (the home folder while there is no
  // documents folder), never among the tables of the data folder.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!QDir(folder).exists()) folder = QDir::homePath();
  const std::filesystem::path documents = ui::pathFromQt(folder);
  const std::optional<std::filesystem::path> chosen =
      ui_.saveFile("Guardar como PDF", documents / (suggested + ".pdf"), {{"Documentos PDF", "*.pdf"}});
  if (!chosen) return;
  std::filesystem::path file = *chosen;
  // A name typed without an extension gets .pdf.
  if (file.extension().empty()) file += ".pdf";
  if (!writePdf(job_, file)) {
    ui_.stop("No se ha podido escribir el fichero " + file.string() + ".");
    return;
  }
  // The message disappears after five seconds.
  statusBar()->showMessage(QStringLiteral("Guardado en ") + ui::pathToQt(file), 5000);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the scroll area lays the view out again and still passes on to the scroll area.
  if (event->type() == QEvent::Resize && watched == scroll_) {
    updateView();
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // With the whole page shown, the page keys turn pages and other keys pass on.
    if (!zoomed_) {
      switch (key->key()) {
        case Qt::Key_Home:
          firstPage();
          return true;
        case Qt::Key_End:
          lastPage();
          return true;
        case Qt::Key_PageUp:
          previousPage();
          return true;
        case Qt::Key_PageDown:
          nextPage();
          return true;
        default:
          return false;
      }
    }
    // When zoomed, the keys scroll: arrows by the single step set in updateView, page keys by a
    // viewport, and Home and End to the top-left and bottom-right corners.
    QScrollBar* h = scroll_->horizontalScrollBar();
    QScrollBar* v = scroll_->verticalScrollBar();
    switch (key->key()) {
      case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
      case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
      case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
      case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
      case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
      case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
      case Qt::Key_Home:
        h->setValue(h->minimum());
        v->setValue(v->minimum());
        return true;
      case Qt::Key_End:
        h->setValue(h->maximum());
        v->setValue(v->maximum());
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    // Horizontal wheel turns pass on.
    if (delta == 0) return false;
    // Control and the wheel zoom, as in other programs' previews.
    if (wheel->modifiers() & Qt::ControlModifier) {
      // Wheel up zooms to x 2, or one factor more up to kMaxFactor. Wheel down goes one factor
      // less and returns to the whole page from x 2. Wheel down on the whole page does nothing but
      // is still consumed.
      if (delta > 0) setFactor(zoomed_ ? std::min(kMaxFactor, factor_ + 1) : 2);
      if (delta < 0 && zoomed_) factor_ > 2 ? setFactor(factor_ - 1) : unzoom();
      return true;
    }
    // When zoomed without Control, the scroll area scrolls.
    if (zoomed_) return false;  // scrolls
    // With the wheel button held the wheel goes to the first or the last page.
    const bool held = wheel->buttons() & Qt::MiddleButton;
    if (delta > 0) held ? firstPage() : previousPage();
    if (delta < 0) held ? lastPage() : nextPage();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace canalix::output
