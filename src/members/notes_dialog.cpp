// The member notes dialog.
#include "members/notes_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "members/identifiers.h"
#include "members/notes_file.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using ui::toQt;

// The file's CR LF line breaks are the editor's LF.
QString editorText(const std::string& cp1252) {
  // The file's bytes are taken as Windows-1252 and turned into a QString. Each CR LF pair becomes
  // one LF, so the editor shows one break per line. accept() calls this same function on the text
  // it would write, to compare it with what is on screen.
  QString text = toQt(output::utf8FromCp1252(cp1252));
  text.replace("\r\n", "\n");
  return text;
}

}  // namespace

// The member number is read from the record SOCIOS stands on now. saveNotes reads it again from
// SOCIOS when saving, so SOCIOS must stay on the same record while the dialog is open.
NotesDialog::NotesDialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  const store::WorkArea& socios = ws.area("SOCIOS");
  const std::string numSocio = socios.getText("NumSocio");
  setObjectName("NOTAS");
  setWindowTitle(toQt("Notas de  " + output::utf8FromCp1252(output::ALLTRIM(numSocio) + " - " +
                                                            output::ALLTRIM(socios.getText("Nombre")))));
  setProperty("helpTopic", "04. Socios");

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("notas");
  // A member with no notes file opens with an empty editor, because readNotes gives an empty
  // string.
  text_->setPlainText(editorText(readNotes(ws.dataDir(), numSocio)));
  // Tab moves the focus on to the buttons instead of typing a tab character into the notes.
  text_->setTabChangesFocus(true);
  QFont bold = text_->font();
  bold.setBold(true);
  text_->setFont(bold);
  QPalette colours = text_->palette();
  colours.setColor(QPalette::Base, QColor(255, 255, 192));
  colours.setColor(QPalette::Text, Qt::black);
  text_->setPalette(colours);
  // The filter is what lets eventFilter see the editor's focus-in.
  text_->installEventFilter(this);

  auto* acceptButton = new QPushButton("Aceptar", this);
  acceptButton->setObjectName("notasAccept");
  acceptButton->setToolTip("Grabar los cambios");
  auto* cancelButton = new QPushButton("Cancelar", this);
  cancelButton->setObjectName("notasCancel");
  cancelButton->setToolTip("Cancelar la edición");
  connect(acceptButton, &QPushButton::clicked, this, &NotesDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &NotesDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  resize(560, 380);
  text_->setFocus(Qt::OtherFocusReason);
}

NotesDialog::~NotesDialog() = default;

bool NotesDialog::eventFilter(QObject* watched, QEvent* event) {
  // Entering the notes puts the caret after the last character.
  if (watched == text_ && event->type() == QEvent::FocusIn) text_->moveCursor(QTextCursor::End);
  // The event is passed on, so the editor still handles its own focus-in after the caret has
  // moved.
  return QDialog::eventFilter(watched, event);
}

std::string NotesDialog::fileText() const {
  QString text = text_->toPlainText();
  // This is the reverse of editorText: each LF becomes CR LF again before the conversion to
  // Windows-1252.
  text.replace("\n", "\r\n");
  return output::cp1252FromUtf8(ui::fromQt(text));
}

void NotesDialog::accept() {
  const std::string text = fileText();
  const QString shown = text_->toPlainText();
  // This is a round trip check. If the screen text has a character Windows-1252 cannot hold,
  // converting it there and back does not give the same text. The save is then refused and the
  // editor keeps the focus.
  if (editorText(text) != shown) {
    ui_.alert(
        "Las notas tienen caracteres que no pueden guardarse en el archivo de notas.\r\n"
        "Sustitúyalos, por favor (se muestran como \"?\" al grabar).",
        kAttentionTitle);
    text_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // saveNotes has already shown its own message on failure. The dialog stays open with the text in
  // it, and saved_ stays false.
  if (!saveNotes(ui_, ws_, text, sleep_)) return;
  saved_ = true;
  QDialog::accept();
}

void NOTASPER(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  // The dialog runs modally. The caller is not told whether it saved.
  NotesDialog dialog(ui, ws, parent);
  dialog.exec();
}

}  // namespace canalix::members
