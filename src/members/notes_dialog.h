// NOTASPER: the notes of the current member of SOCIOS, one free text kept in
// the member's .DBI file. Aceptar replaces the file and sets the member's
// note flag; Cancelar writes nothing.
#pragma once

#include <QDialog>
#include <string>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QPlainTextEdit;

namespace canalix::members {

class NotesDialog : public QDialog {
  Q_OBJECT

 public:
  // The notes of the member SOCIOS (open in `ws`) stands on.
  NotesDialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent = nullptr);
  ~NotesDialog() override;
  NotesDialog(const NotesDialog&) = delete;
  NotesDialog& operator=(const NotesDialog&) = delete;

  // The text on screen as the file keeps it: Windows-1252, CR LF line breaks.
  std::string fileText() const;
  // True once Aceptar has written the notes and the flag.
  bool saved() const { return saved_; }
  // The waits of the lock's retries (tests shorten them).
  void setLockSleeper(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  // Aceptar: a text with characters the file cannot hold is refused with a
  // message; otherwise the file is written, then the flag. When either
  // fails the dialog stays open, the text still in it.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  QPlainTextEdit* text_ = nullptr;
  store::Sleeper sleep_;
  bool saved_ = false;
};

// Opens the notes of the current member of SOCIOS over `parent`.
void NOTASPER(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::members
