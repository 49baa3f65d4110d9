/*
 * Builds the members' print dialog and carries out its three actions for one fixed selection of
 * records. The constructor seeds the document path and the three check boxes from the
 * configuration record; done() writes them back however the dialog closes. Listado runs IMPRECLI
 * and Señas postales prints one address page per record through a TPrinter. Fusionar carta passes
 * the records and the document path to FUSIONWORD. When previewSink_ is set, the listing and the
 * address pages send their preview to it instead of the preview window.
 */
#include "members/member_print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/mail_merge.h"
#include "members/member_listing_dialog.h"
#include "members/print_dialog_parts_qt.h"
#include "output/cp1252.h"
#include "output/word_processor_qt.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

// The common look of the action buttons. None is auto-default, so Enter never starts an action;
// text is left-aligned, at least 150 wide.
QPushButton* actionButton(const char* name, const char* text, const char* tip, const char* bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(tip));
  b->setAutoDefault(false);
  b->setMinimumWidth(150);
  b->setStyleSheet("text-align: left; padding: 4px 10px;");
  return b;
}

// A text of the configuration (Windows-1252) as a path, and back.
QString documentText(const std::string& cp1252) { return ui::toQt(output::utf8FromCp1252(cp1252)); }

}  // namespace

MemberPrintDialog::MemberPrintDialog(ui::UiPort& ui, store::Workspace& ws, std::vector<std::string> entries,
                                     std::vector<uint32_t> records, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), entries_(std::move(entries)), records_(std::move(records)) {
  setObjectName("IMPRIMIRSO");
  setWindowTitle(ui::toQt(kMemberPrintTitle));
  // The settings are read once here; the check boxes hold them from then on.
  const MemberPrintOptions o = readMemberPrintOptions(ws_);
  auto* layout = new QVBoxLayout(this);

  addSelection(layout, entries_, this, 1);

  auto* actions = new QHBoxLayout;
  auto* listingButton = actionButton("listing", "Listado", " Listado de los socios seleccionados ", "LISTADO", this);
  auto* addressesButton =
      actionButton("addresses", "Señas postales", " Una página con las señas de cada socio, para sobres de ventana ",
                   "SENAS", this);
  auto* mergeButton =
      actionButton("merge", "Fusionar carta", " Fusionar el documento elegido con los datos de cada socio ", "WORD", this);
  connect(listingButton, &QPushButton::clicked, this, &MemberPrintDialog::listing);
  connect(addressesButton, &QPushButton::clicked, this, &MemberPrintDialog::addresses);
  connect(mergeButton, &QPushButton::clicked, this, &MemberPrintDialog::merge);
  for (QPushButton* b : {listingButton, addressesButton, mergeButton}) actions->addWidget(b);
  actions->addStretch(1);
  layout->addLayout(actions);

  auto* documentRow = new QHBoxLayout;
  // Read-only and never focused, so the path changes only through chooseDocument.
  document_ = new QLineEdit(documentText(o.document), this);
  document_->setObjectName("RutaDoc");
  document_->setReadOnly(true);
  document_->setFocusPolicy(Qt::NoFocus);
  document_->setStyleSheet("QLineEdit { background: rgb(255, 200, 120); color: black; }");
  document_->setMinimumWidth(420);
  auto* choose = new QToolButton(this);
  choose->setObjectName("chooseDocument");
  choose->setIcon(ui::bitmapIcon("ABRIR"));
  choose->setIconSize(QSize(22, 22));
  choose->setToolTip(
      QString::fromUtf8("Seleccionar fichero de texto WORD a fusionar con los datos de los socios seleccionados"));
  connect(choose, &QToolButton::clicked, this, &MemberPrintDialog::chooseDocument);
  documentRow->addWidget(new QLabel("Documento:", this));
  documentRow->addWidget(document_, 1);
  documentRow->addWidget(choose);
  layout->addLayout(documentRow);

  preview_ = new QCheckBox("Previsualizar las señas postales", this);
  preview_->setObjectName("PrevisuC");
  preview_->setChecked(o.preview);
  sender_ = new QCheckBox("Imprimir la comunidad como remitente", this);
  sender_->setObjectName("Remite");
  sender_->setChecked(o.sender);
  showWord_ = new QCheckBox("Ver las cartas en el procesador de textos", this);
  showWord_->setObjectName("PreWord");
  showWord_->setChecked(o.showWord);
  for (QCheckBox* b : {preview_, sender_, showWord_}) layout->addWidget(b);

  addExitRow(layout, this);
  resize(640, 460);
}

MemberPrintDialog::~MemberPrintDialog() = default;

MemberPrintOptions MemberPrintDialog::options() const {
  // The path goes back to Windows-1252 for the configuration record, undoing documentText.
  return {output::cp1252FromUtf8(ui::fromQt(document_->text())), preview_->isChecked(), sender_->isChecked(),
          showWord_->isChecked()};
}

// Each click passes the same entries and records, so the listing can be run several times from one
// dialog.
void MemberPrintDialog::listing() { IMPRECLI(this, ui_, ws_, entries_, records_, previewSink_); }

void MemberPrintDialog::addresses() {
  // The wait cursor is set before PRINTBEGIN and restored exactly once on each path.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  output::TPrinter printer(ui_);
  if (previewSink_) printer.setPreviewSink(previewSink_);
  const bool preview = preview_->isChecked();
  if (printer.PRINTBEGIN(std::string(kAddressesDocument), false, preview, {}, /*modal=*/true)) {
    // The address pages always come from the SOCIOS table.
    IMPRESENAS(printer, ws_, "SOCIOS", records_, sender_->isChecked());
    // The preview takes over from the wait cursor.
    QApplication::restoreOverrideCursor();
    printer.PRINTEND();
    return;
  }
  // PRINTBEGIN refused: nothing is printed, only the cursor is restored.
  QApplication::restoreOverrideCursor();
}

void MemberPrintDialog::merge() {
  // The processor is set up before the wait cursor appears.
  output::WordProcessor processor(ui_, output::desktopWordProcessor());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The UTF-8 path from the field is passed, not the Windows-1252 form that is stored.
  FUSIONWORD(ui_, ws_, records_, ui::fromQt(document_->text()), showWord_->isChecked(), processor);
  QApplication::restoreOverrideCursor();
}

void MemberPrintDialog::chooseDocument() {
  // The file dialog opens in the current document's directory; an empty field gives an empty
  // parent path.
  const std::filesystem::path current = ui::fromQt(document_->text());
  const std::optional<std::filesystem::path> chosen =
      ui_.openFile(kChooseDocumentTitle, current.parent_path(),
                   {{"Documentos de texto (LibreOffice, Word)", "*.odt *.docx *.doc *.rtf"}, {"Todos los ficheros", "*"}});
  // A cancelled file dialog leaves the field as it was.
  if (chosen) document_->setText(ui::toQt(chosen->string()));
}

void MemberPrintDialog::done(int result) {
  // QDialog's accept and reject both end here, so the settings are written however the dialog
  // closes. A failed write is not reported back.
  storeMemberPrintOptions(ui_, ws_, options());
  QDialog::done(result);
}

void IMPRIMIR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
              const std::vector<uint32_t>& records) {
  MemberPrintDialog dialog(ui, ws, entries, records, parent);
  // Modal: IMPRIMIR returns once the dialog is closed.
  dialog.exec();
}

}  // namespace canalix::members
