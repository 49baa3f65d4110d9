// The editors of the two code tables: a group (dialog CODIGOS: code and
// name, the code unique) and a concept (dialog CONCEPTO: one text).
#pragma once

#include <QDialog>
#include <string>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::ui {
class EditField;
}

namespace canalix::accounting {

class CodeDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { kGroup, kConcept };

  // Edits the record on which `area` stands, or a blank new one when `isNew`.
  CodeDialog(Kind kind, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew,
             QWidget* parent = nullptr);
  CodeDialog(const CodeDialog&) = delete;
  CodeDialog& operator=(const CodeDialog&) = delete;

  ui::EditField* codeField() const { return code_; }
  ui::EditField* nameField() const { return name_; }
  // True once Aceptar has written the record.
  bool saved() const { return saved_; }

 public slots:
  // Aceptar: the fields' checks (the group code's uniqueness), then the save
  // under the record-lock idiom; the dialog closes unless a check refused.
  void accept() override;

 private:
  Kind kind_;
  ui::UiPort& ui_;
  store::WorkArea& area_;
  bool isNew_;
  bool saved_ = false;
  ui::EditField* code_ = nullptr;  // groups only
  ui::EditField* name_ = nullptr;
};

// CODIGOS and CONCEPTO: open the editor modally; true when it saved.
bool CODIGOS(QWidget* parent, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew);
bool CONCEPTO(QWidget* parent, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew);

}  // namespace canalix::accounting
