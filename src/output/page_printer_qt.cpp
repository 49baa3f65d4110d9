// The page printer over QPrinter and recorded QPicture pages; see page_printer_qt.h.
#include "output/page_printer_qt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "output/preview_window.h"
#include "store/names.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"
#include "ui/ui_port.h"

namespace canalix::output {
namespace {

using ui::pathFromQt;
using ui::pathToQt;
using ui::toQt;

// The printer settings that outlive one job: what PRINTERSETUP chose.
struct PrinterSettings {
  QString name;  // empty: the system's default
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  bool simulateNone = false;
};

PrinterSettings& settings() {
  static PrinterSettings s;
  return s;
}

// The Windows faces the listings ask for, printed with their metric-compatible faces.
struct FaceName {
  std::string_view windows;
  const char* installed;
};
constexpr FaceName kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

QString installedFace(std::string_view face) {
  for (const FaceName& f : kFaces) {
    // store::sameName decides the match; a face not in the table, such as "Verdana", is passed on
    // unchanged, so only these three Windows faces are replaced, e.g. "Times New Roman" prints as
    // "Liberation Serif".
    if (store::sameName(f.windows, face)) return QString::fromLatin1(f.installed);
  }
  return toQt(face);
}

// The font of a listing at the device's resolution: its height in pixels, not
// hinted and not kerned, so that widths scale exactly with the resolution.
QFont deviceFont(const PrintFont& f, int logPixelY) {
  QFont qfont(installedFace(f.face));
  // The pixel size comes from the points and the device's vertical resolution, and is kept at 1 or
  // more because a zero or negative pixel size is not a usable font size for Qt.
  qfont.setPixelSize(std::max(1, fontHeightPixels(f.points, logPixelY)));
  qfont.setBold(f.bold);
  qfont.setItalic(f.italic);
  qfont.setHintingPreference(QFont::PreferNoHinting);
  qfont.setKerning(false);
  return qfont;
}

QColor toColour(int colour) { return QColor(colourRed(colour), colourGreen(colour), colourBlue(colour)); }

// A null pen, or a width below 1, draws 1 pixel wide: width 0 gives 1 and width 3 gives 3.
QPen blackPen(const PrintPen* pen) { return QPen(QBrush(Qt::black), pen ? std::max(1, pen->width) : 1); }

QRect pixelRect(int top, int left, int bottom, int right) {
  // The corners are sorted, so swapped top/bottom or left/right still give the same rectangle, and
  // 1 is taken off because QRect(QPoint, QPoint) includes its bottom-right point: top 10, left 20,
  // bottom 30, right 50 gives (20,10)-(49,29), 30 wide and 20 high.
  return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
               QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

// A page file name of its own in the temporary folder (TMPDIR, else /tmp): the
// process id and a counter. The folder is taken as given, so that one that does
// not exist shows in the failure message rather than moving the pages elsewhere.
std::filesystem::path newPageFile() {
  static int counter = 0;
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset and falls back to /tmp.
  const std::filesystem::path folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  // The counter goes up before use, so the first page file of a process ends in "-1.pic"; with the
  // process id this keeps each page of the run in a file of its own.
  return folder / ("canalix-page-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                   std::to_string(++counter) + ".pic");
}

// The stamp of a paid receipt: "PAGADO" in red capitals inside a double red
// frame, tilted as a rubber stamp lands, on a transparent ground.
QImage paidStamp(QSize size) {
  // The picture is at least 8 x 8 pixels, so the frame, pen and font sizes derived from it below
  // stay positive.
  QImage stamp(size.expandedTo(QSize(8, 8)), QImage::Format_ARGB32_Premultiplied);
  stamp.fill(Qt::transparent);
  QPainter p(&stamp);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor red(200, 30, 40);
  const double w = stamp.width();
  const double h = stamp.height();
  // In the upper part of the picture, so that a date printed across its
  // lower part stays readable.
  p.translate(w / 2, h * 0.32);
  p.rotate(-8);
  // The frame is centred on the translated origin, 84% of the width by 38% of the height: a 200 x
  // 100 picture gives a rectangle from (-84, -19) that is 168 x 38.
  const QRectF outer(-w * 0.42, -h * 0.19, w * 0.84, h * 0.38);
  p.setPen(QPen(red, std::max(2.0, h * 0.025)));
  p.drawRoundedRect(outer, h * 0.05, h * 0.05);
  p.setPen(QPen(red, std::max(1.0, h * 0.012)));
  // The inner frame is inset by 3.5% of the height on each side and drawn with a thinner pen than
  // the outer one.
  p.drawRoundedRect(outer.adjusted(h * 0.035, h * 0.035, -h * 0.035, -h * 0.035), h * 0.03, h * 0.03);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setBold(true);
  font.setPixelSize(std::max(4, int(h * 0.2)));
  font.setLetterSpacing(QFont::PercentageSpacing, 110);
  p.setFont(font);
  p.drawText(outer, Qt::AlignCenter, QStringLiteral("PAGADO"));
  return stamp;
}

// The picture an image argument names: an existing file, else a bitmap of the
// program's pictures; null when it is neither.
QImage imageNamed(std::string_view image, QSize size) {
  const QString file = toQt(image);
  // An existing file wins over any bitmap name, so a file named like a picture of the program is
  // loaded instead of that picture.
  if (!file.isEmpty() && QFile::exists(file)) return QImage(file);
  if (store::sameName(image, "PAGADO")) return paidStamp(size);
  const std::string_view theme = ui::bitmapThemeName(image);
  // A name that is not a known bitmap gives a null image, which SayBitmap then leaves undrawn.
  if (theme.empty()) return {};
  ui::useBitmapTheme();
  const QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme.data(), qsizetype(theme.size())));
  if (icon.isNull()) return {};
  // The requested size is raised to at least 1 x 1 before the icon is rendered to a pixmap.
  return icon.pixmap(size.expandedTo(QSize(1, 1))).toImage();
}

QPageSize sheetSize(int widthTenthsMm, int lengthTenthsMm) {
  const QSizeF mm(widthTenthsMm / 10.0, lengthTenthsMm / 10.0);
  const QPageSize named(QPageSize::id(mm, QPageSize::Millimeter));
  // A size that Qt recognises as a standard paper (2100 x 2970 tenths becomes 210 x 297 mm, A4) is
  // passed on as that named size; any other size becomes an exact custom size.
  if (named.isValid() && named.id() != QPageSize::Custom) return named;
  return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageSize sheetOf(const PageGeometry& g) {
  const double w = g.paperWidthPx * 25.4 / g.logPixelX;
  const double h = g.paperHeightPx * 25.4 / g.logPixelY;
  // Pixels go back to millimetres through the resolution and are put shortest side first, since
  // orientationOf supplies the orientation: 4960 x 7016 pixels at 600 dpi is 209.97 x 297.01 mm,
  // fuzzily A4, and 7016 x 4960 gives the same size in landscape.
  return QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
}

QPageLayout::Orientation orientationOf(const PageGeometry& g) {
  return g.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

// The device of a running job and the painter on its open page.
struct TPrinter::Device {
  std::unique_ptr<QPrinter> printer;  // direct jobs, and preview jobs recording on a printer's geometry
  QPainter painter;
  QPicture picture;  // the page being recorded
  // True from StartPage until finishPage; painter() and metrics() look at it to decide whether
  // there is a page to draw on or measure with.
  bool pageOpen = false;
  bool sheetsStarted = false;  // direct jobs: the device's job is open
};

RecordedJob::RecordedJob(RecordedJob&& other) noexcept
    : documentName_(std::move(other.documentName_)), pages_(std::move(other.pages_)) {
  // The moved-from job is emptied explicitly so that its destructor's clear() cannot delete files
  // this job now owns.
  other.pages_.clear();
}

RecordedJob& RecordedJob::operator=(RecordedJob&& other) noexcept {
  if (this != &other) {
    // This job's own page files are deleted before it takes over the other's pages.
    clear();
    documentName_ = std::move(other.documentName_);
    pages_ = std::move(other.pages_);
    other.pages_.clear();
  }
  return *this;
}

void RecordedJob::clear() {
  for (const RecordedPage& p : pages_) {
    std::error_code ignored;
    // Failures are ignored, so a page file that is already gone does not stop the others from
    // being removed.
    std::filesystem::remove(p.file, ignored);
  }
  pages_.clear();
}

void drawRecordedPage(QPainter& painter, const RecordedPage& page, const QRectF& sheet) {
  QPicture picture;
  // A page file that cannot be loaded leaves that sheet blank rather than failing the whole
  // output.
  if (!picture.load(pathToQt(page.file))) return;
  drawRecordedPage(painter, picture, page.geometry, sheet);
}

void drawRecordedPage(QPainter& painter, const QPicture& picture, const PageGeometry& g,
                      const QRectF& sheet) {
  // A zero paper size would divide by zero in the scale below, so such a page is not drawn.
  if (g.paperWidthPx <= 0 || g.paperHeightPx <= 0) return;
  painter.save();
  // A picture records only the state changes it saw after QPainter's defaults:
  // play it from those defaults, whatever the target painter held before.
  painter.setPen(QPen(Qt::black));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(QFont());
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.translate(sheet.topLeft());
  painter.scale(sheet.width() / g.paperWidthPx, sheet.height() / g.paperHeightPx);
  // Order matters: move to the sheet's corner, scale paper pixels to the sheet, then shift by the
  // printable area's offset, because page coordinates start at the printable corner. A 4960-pixel
  // paper in a 620-wide sheet scales by 0.125, so an offsetX of 100 lands 12.5 units in.
  painter.translate(g.offsetX, g.offsetY);
  // Clipping uses page pixels (after the offset), so drawing beyond horzRes x vertRes is cut, as a
  // printer's margins would cut it.
  painter.setClipRect(QRect(0, 0, g.horzRes, g.vertRes), Qt::IntersectClip);
  // Playing a picture scales it by the device's resolution over the picture's
  // own; the transform above already maps page pixels onto the device.
  const QPaintDevice* device = painter.device();
  if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
    painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                  double(picture.logicalDpiY()) / device->logicalDpiY());
  }
  painter.drawPicture(0, 0, picture);
  painter.restore();
}

bool writePdf(const RecordedJob& job, const std::filesystem::path& file, int from, int to) {
  if (to == 0) to = job.pageCount();
  // With to at 0 a 5-page job prints 1..5, and from 2 prints 2..5; an empty job, or any range
  // outside 1..pageCount, returns false without creating a writer.
  if (from < 1 || to > job.pageCount() || from > to) return false;
  QPdfWriter writer(pathToQt(file));
  writer.setTitle(toQt(job.documentName()));
  writer.setCreator(QStringLiteral("Canalix"));
  QPainter painter;
  for (int i = from; i <= to; ++i) {
    const PageGeometry& g = job.pages()[size_t(i - 1)].geometry;
    writer.setResolution(g.logPixelX);
    // The resolution and layout are set before begin or newPage so each sheet takes its own page's
    // size, and a sheet rectangle in paper pixels fills it exactly.
    writer.setPageLayout(QPageLayout(sheetOf(g), orientationOf(g), QMarginsF()));
    if (i == from) {
      // The painter only begins after the first page's layout is set; a failure to open the file
      // returns false.
      if (!painter.begin(&writer)) return false;
    } else {
      writer.newPage();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawRecordedPage(painter, job.pages()[size_t(i - 1)], QRectF(0, 0, g.paperWidthPx, g.paperHeightPx));
  }
  // The result of ending the painter reports whether the PDF was completed.
  return painter.end();
}

bool printRecordedPages(const RecordedJob& job, QPrinter& printer, int from, int to) {
  // Unlike writePdf, to has no 0 meaning "all" here.
  if (from < 1 || to > job.pageCount() || from > to) return false;
  printer.setDocName(toQt(job.documentName()));
  // Full-page mode makes the device coordinates start at the paper's corner, matching paperRect,
  // so the margins recorded in each page's geometry are reproduced.
  printer.setFullPage(true);
  QPainter painter;
  for (int i = from; i <= to; ++i) {
    const PageGeometry& g = job.pages()[size_t(i - 1)].geometry;
    printer.setPageSize(sheetOf(g));
    printer.setPageOrientation(orientationOf(g));
    if (i == from) {
      if (!painter.begin(&printer)) return false;
    } else {
      printer.newPage();
    }
    drawRecordedPage(painter, job.pages()[size_t(i - 1)], printer.paperRect(QPrinter::DevicePixel));
  }
  return painter.end();
}

bool printersInstalled() { return !settings().simulateNone && !QPrinterInfo::availablePrinters().isEmpty(); }

QString defaultPrinterName() {
  if (!printersInstalled()) return {};
  // A printer chosen in PRINTERSETUP is used only while Qt still knows it; otherwise the system
  // default, then the first listed printer.
  if (!settings().name.isEmpty() && !QPrinterInfo::printerInfo(settings().name).isNull())
    return settings().name;
  const QString system = QPrinterInfo::defaultPrinterName();
  if (!system.isEmpty()) return system;
  return QPrinterInfo::availablePrinterNames().value(0);
}

void simulateNoPrinters(bool none) { settings().simulateNone = none; }

void PRINTERSETUP(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  const QString name = defaultPrinterName();
  // The dialog opens on the current default printer and the shared orientation, and a cancelled
  // dialog changes nothing.
  if (!name.isEmpty()) printer.setPrinterName(name);
  printer.setPageOrientation(settings().orientation);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Configurar impresora"));
  if (dialog.exec() != QDialog::Accepted) return;
  // Only a choice of a real printer (native format) replaces the stored name; the orientation
  // chosen is kept either way.
  if (printer.outputFormat() == QPrinter::NativeFormat) settings().name = printer.printerName();
  settings().orientation = printer.pageLayout().orientation();
}

std::string NOMBREIMPRESORA() {
  const QString name = defaultPrinterName();
  if (name.isEmpty()) return {};
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  QStringList parts{name};
  if (!info.makeAndModel().isEmpty()) parts << info.makeAndModel();
  if (!info.location().isEmpty()) parts << info.location();
  // The result reads "name,make and model,location", leaving out the parts Qt reports as empty.
  return ui::fromQt(parts.join(QLatin1Char(',')));
}

TPrinter::TPrinter(ui::UiPort& ui) : ui_(ui), device_(std::make_unique<Device>()) {
  // The orientation at construction is what PRINTEND puts back into the shared settings after each
  // job.
  startOrientation_ = orientation_ = settings().orientation;
}

TPrinter::~TPrinter() {
  if (!started_) return;
  // A no-op sink takes the job by reference without keeping it, so PRINTEND opens no preview and
  // the recorded files are deleted with its local job.
  previewSink_ = [](RecordedJob&&, bool) {};
  PRINTEND();
}

void TPrinter::useGeometry(const PageGeometry& geometry) {
  geometry_ = geometry;
  fixedGeometry_ = true;
}

bool TPrinter::PRINTBEGIN(const std::string& document, bool askUser, bool preview, const std::string& printer,
                          bool modal, bool /*selection*/) {
  // A running job is ended first, which may send its pages to the preview.
  if (started_) PRINTEND();
  if (askUser) PRINTERSETUP();
  documentName_ = document;
  preview_ = preview;
  modal_ = modal;
  started_ = true;
  dead_ = false;
  page_ = 0;
  // Assigning a new RecordedJob deletes the page files of any job still held here before recording
  // starts.
  recorded_ = RecordedJob(document);
  device_ = std::make_unique<Device>();
  // Read after PRINTERSETUP, so an orientation chosen in the dialog applies to this job.
  orientation_ = settings().orientation;

  // A printer device is made unless this preview records on the virtual device; a preview without
  // printers falls through with no printer and gets the virtual geometry, while a direct job
  // without printers is marked dead.
  if (!(preview_ && virtualDevice_) && printersInstalled()) {
    device_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString chosen = toQt(printer);
    device_->printer->setPrinterName(
        !chosen.isEmpty() && !QPrinterInfo::printerInfo(chosen).isNull() ? chosen : defaultPrinterName());
    device_->printer->setDocName(toQt(document));
  } else if (!preview_) {
    ui_.stop(kNoPrinterText);
    dead_ = true;
    return false;
  }
  readGeometry();
  return true;
}

void TPrinter::readGeometry() {
  // A geometry given through useGeometry is never replaced by the device's.
  if (fixedGeometry_) return;
  QPrinter* printer = device_->printer.get();
  if (!printer) {
    geometry_ = virtualGeometry(widthTenthsMm_, lengthTenthsMm_, orientation_ == QPageLayout::Landscape);
    return;
  }
  printer->setPageSize(sheetSize(widthTenthsMm_, lengthTenthsMm_));
  // Size and orientation are applied before the rectangles are read, so the geometry reflects
  // them.
  printer->setPageOrientation(orientation_);
  const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
  const QRectF page = printer->pageRect(QPrinter::DevicePixel);
  const QRectF pageMm = printer->pageRect(QPrinter::Millimeter);
  PageGeometry g;
  g.horzRes = int(page.width());
  g.vertRes = int(page.height());
  g.horzSizeMm = pageMm.width();
  g.vertSizeMm = pageMm.height();
  g.logPixelX = printer->logicalDpiX();
  g.logPixelY = printer->logicalDpiY();
  g.offsetX = int(page.left() - paper.left());
  // Resolutions are the printable area, and the offsets are the margins between the paper's corner
  // and that area, truncated to whole pixels.
  g.offsetY = int(page.top() - paper.top());
  g.paperWidthPx = int(paper.width());
  g.paperHeightPx = int(paper.height());
  geometry_ = g;
}

void TPrinter::SetSize(int widthTenthsMm, int lengthTenthsMm) {
  // Non-positive sizes are ignored and the previous size is kept.
  if (widthTenthsMm <= 0 || lengthTenthsMm <= 0) return;
  widthTenthsMm_ = widthTenthsMm;
  lengthTenthsMm_ = lengthTenthsMm;
  // Before a job starts the size is only stored; PRINTBEGIN's readGeometry applies it.
  if (started_ && !dead_) readGeometry();
}

void TPrinter::SetLandscape() {
  // The shared setting changes too, but only until PRINTEND restores the orientation held since
  // construction.
  orientation_ = settings().orientation = QPageLayout::Landscape;
  if (started_ && !dead_) readGeometry();
}

bool TPrinter::switchToLandscape() {
  // Only a live job that has not yet started its first page may turn.
  if (!started_ || dead_ || page_ > 0) return false;
  SetLandscape();
  // readGeometry returns early for a fixed geometry, so it is turned here by swapping every
  // width/height pair; one already landscape is left as it is.
  if (fixedGeometry_ && !geometry_.landscape()) {
    // A geometry given by the caller turns with its sheet: margins go round.
    PageGeometry& g = geometry_;
    std::swap(g.horzRes, g.vertRes);
    std::swap(g.horzSizeMm, g.vertSizeMm);
    std::swap(g.logPixelX, g.logPixelY);
    std::swap(g.paperWidthPx, g.paperHeightPx);
    std::swap(g.offsetX, g.offsetY);
  }
  return geometry_.landscape();
}

void TPrinter::SetPortrait() {
  orientation_ = settings().orientation = QPageLayout::Portrait;
  if (started_ && !dead_) readGeometry();
}

void TPrinter::StartPage() {
  if (!started_ || dead_) return;
  // A StartPage without a matching EndPage closes the previous page first.
  if (device_->pageOpen) finishPage();
  ++page_;
  if (preview_) {
    // Each page keeps the geometry current at its start, so a SetSize between pages gives pages of
    // different sizes; its file name is reserved now and written in finishPage.
    recorded_.add({newPageFile(), geometry_});
    device_->picture = QPicture();
    device_->painter.begin(&device_->picture);
  } else if (!device_->sheetsStarted) {
    // The first direct page opens the printer's job; if that fails the job is marked dead and
    // later drawing does nothing.
    if (!device_->painter.begin(device_->printer.get())) {
      dead_ = true;
      return;
    }
    device_->sheetsStarted = true;
  } else {
    device_->printer->newPage();
  }
  device_->pageOpen = true;
  device_->painter.setRenderHint(QPainter::Antialiasing);
  device_->painter.setRenderHint(QPainter::TextAntialiasing);
  // The hints are set after begin, which starts the painter from default settings.
  device_->painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

void TPrinter::EndPage() {
  if (!started_ || dead_) return;
  finishPage();
}

void TPrinter::finishPage() {
  const bool wasOpen = device_->pageOpen;
  // pageOpen is cleared at once; a direct job needs nothing more here, since the next StartPage
  // calls newPage and PRINTEND ends the painter.
  device_->pageOpen = false;
  if (!preview_) return;
  // This is reached when a preview job finishes a page before any StartPage added one.
  if (recorded_.empty()) {
    ui_.stop("The temporal metafile could not be created", "Printer object Error");
    return;
  }
  // A second EndPage on the same page finds it already closed and returns.
  if (!wasOpen) return;
  // The recording is ended before the picture is saved to the file reserved in StartPage.
  device_->painter.end();
  const std::filesystem::path& file = recorded_.pages().back().file;
  device_->picture.save(pathToQt(file));
  std::error_code ignored;
  // Success of the save is judged by the file existing afterwards.
  if (!std::filesystem::exists(file, ignored)) {
    ui_.stop("Could not create temporary file: " + file.string() +
                 "\r\n\r\nPlease check your free space on your hard drive \r\n"
                 "and the amount of files handles available.",
             "Print preview error");
  }
}

QFontMetricsF TPrinter::metrics(const PrintFont* font) const {
  const PrintFont deviceDefault;
  const QFont qfont = deviceFont(font ? *font : deviceDefault, geometry_.logPixelY);
  const QPaintDevice* device = device_->pageOpen ? device_->painter.device() : nullptr;
  // With a page open the metrics use its device, so they match what Say measures; otherwise Qt's
  // default metrics for the font are used.
  return device ? QFontMetricsF(qfont, device) : QFontMetricsF(qfont);
}

int TPrinter::textWidth(std::string_view text, const PrintFont* font) const {
  // Fractions are rounded up: an advance of 123.2 pixels counts as 124.
  return int(std::ceil(metrics(font).horizontalAdvance(toQt(text))));
}

int TPrinter::lineHeight(const PrintFont* font) const {
  // At least the nominal font height, and more when the font's measured line is taller.
  return std::max(fontHeight(font), int(std::ceil(metrics(font).height())));
}

QPainter* TPrinter::painter() {
  // Every drawing method returns early when this is null: not started, dead, or between pages.
  if (!started_ || dead_ || !device_->pageOpen) return nullptr;
  return &device_->painter;
}

void TPrinter::Say(int row, int col, std::string_view text, const PrintFont* font, int width, int colour,
                   int bkMode, int align) {
  QPainter* p = painter();
  if (!p) return;
  const PrintFont deviceDefault;
  const PrintFont& f = font ? *font : deviceDefault;
  const QFont qfont = deviceFont(f, geometry_.logPixelY);

  // Font, pen and clip are set inside save/restore so they do not carry over to the next item.
  p->save();
  p->setFont(qfont);
  p->setPen(toColour(colour));
  const QString shown = toQt(text);
  const QFontMetricsF metrics(qfont, p->device());
  // The cell is as high as the text drawn in it, descenders included.
  const int height =
      std::max(fontHeightPixels(f.points, geometry_.logPixelY), int(std::ceil(metrics.height())));
  QRectF cell;
  int flags = Qt::AlignTop | Qt::TextSingleLine;
  if (width > 0) {
    cell = QRectF(col, row, width, height);
    flags |= align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    // With a width the text is clipped to its cell and aligned inside it.
    p->setClipRect(cell, Qt::IntersectClip);
  } else {
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(shown)));
    // Without a width the cell is exactly as wide as the text, placed by alignedColumn from col
    // and align, and not clipped.
    cell = QRectF(alignedColumn(col, textWidth, align), row, textWidth, height);
    flags |= Qt::AlignLeft | Qt::TextDontClip;
  }
  // The white fill covers the whole cell, hiding what lies beneath before the text is drawn.
  if (bkMode == kOpaque) p->fillRect(cell, Qt::white);
  p->drawText(cell, flags, shown);
  p->restore();
}

void TPrinter::Line(int top, int left, int bottom, int right, const PrintPen* pen) {
  QPainter* p = painter();
  if (!p) return;
  p->save();
  p->setPen(blackPen(pen));
  p->drawLine(QPoint(left, top), QPoint(right, bottom));
  p->restore();
}

void TPrinter::Box(int top, int left, int bottom, int right, const PrintPen* pen) {
  QPainter* p = painter();
  if (!p) return;
  p->save();
  p->setPen(blackPen(pen));
  // The white brush paints the inside, so Box hides what was drawn under it.
  p->setBrush(Qt::white);
  p->drawRect(pixelRect(top, left, bottom, right));
  p->restore();
}

void TPrinter::FillRect(const PixelRect& rect, const PrintBrush& brush) {
  QPainter* p = painter();
  if (!p) return;
  // fillRect changes no painter state, so no save/restore is needed.
  p->fillRect(pixelRect(rect.top, rect.left, rect.bottom, rect.right), toColour(brush.colour));
}

void TPrinter::SayBitmap(int row, int col, std::string_view image, int width, int height) {
  QPainter* p = painter();
  // Zero or negative sizes draw nothing.
  if (!p || width <= 0 || height <= 0) return;
  const QImage picture = imageNamed(image, QSize(width, height));
  if (picture.isNull()) return;
  p->drawImage(QRect(col, row, width, height), picture);
}

void TPrinter::PRINTEND() {
  if (!started_) return;
  // An open page is finished first, which saves a preview page.
  if (!dead_ && device_->pageOpen) finishPage();
  // Ending the painter completes a direct job's printout.
  if (!preview_ && device_->sheetsStarted) device_->painter.end();
  started_ = false;
  settings().orientation = orientation_ = startOrientation_;
  // A fresh device releases the printer and painter of this job.
  device_ = std::make_unique<Device>();
  RecordedJob job = std::move(recorded_);
  recorded_ = RecordedJob();
  // Direct jobs, dead jobs and jobs without pages end here, and the local job's destructor deletes
  // any recorded files.
  if (!preview_ || dead_ || job.empty()) return;
  if (previewSink_) {
    previewSink_(std::move(job), modal_);
  } else {
    RPREVIEW(std::move(job), ui_, modal_);
  }
}

}  // namespace canalix::output
