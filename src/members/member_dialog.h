// ALTASOCIO: the member dialog (template SOCIOS), in new mode or over the
// current record of SOCIOS. It edits a MemberForm: the name fields follow the
// sex (a company shows only its company name), the document and the account
// are checked when left, the account is typed only for direct debit, votes
// and surface are typed only without AutoVoto. Aceptar saves through
// saveMember; Cancelar writes nothing.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <string_view>

#include "members/member_record.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

inline constexpr std::string_view kNewMemberTitle = "Alta de nuevo Socio";
inline constexpr std::string_view kEditMemberTitle = "Ver/Modificar datos";
inline constexpr std::string_view kPhotoChooserTitle = "Seleccione un archivo de imagen";

class MemberDialog : public QDialog {
  Q_OBJECT

 public:
  // New mode: the values of a new member. Edit mode: the member SOCIOS (open
  // in `ws`) stands on, votes and surface recomputed when AutoVoto is on.
  // `title` is the window's title; in edit mode " del socio " and the
  // member's full name follow it.
  MemberDialog(ui::UiPort& ui, store::Workspace& ws, bool isNew, std::string_view title,
               QWidget* parent = nullptr);
  ~MemberDialog() override;
  MemberDialog(const MemberDialog&) = delete;
  MemberDialog& operator=(const MemberDialog&) = delete;

  // The values as the dialog holds them now.
  const MemberForm& form() const { return form_; }
  // True once Aceptar has saved the member.
  bool saved() const { return saved_; }
  // The waits of the lock's retries (tests shorten them).
  void setLockSleeper(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  // Aceptar: every field checked, the account once more, then the save; a
  // refused save (a lock, a computed value that does not fit) keeps the
  // dialog open with what was typed.
  void accept() override;

 private:
  QWidget* buildTop();
  QGroupBox* buildNames();
  QGroupBox* buildDocument();
  QGroupBox* buildAddress();
  QGroupBox* buildContact();
  QGroupBox* buildRemarks();
  QGroupBox* buildPayment();
  QGroupBox* buildVotes();
  QWidget* buildPhoto();
  void setTemplateTabOrder(QWidget* acceptButton, QWidget* cancelButton);

  // An edit field bound to the text `value` of SOCIOS's field `name`.
  ui::EditField* textField(const char* name, std::string& value, std::string_view picture = {});
  // Radio buttons valued 1, 2... for the choice `name`, `value` chosen.
  QWidget* radios(const char* name, std::initializer_list<const char*> texts, int value, QButtonGroup*& group,
                  bool across = false);

  // VALIDASEXO: the name fields and their captions for the sex typed.
  void showNameFields();
  void paymentChanged();
  void choosePhoto();
  void showPhoto();
  void openSepaData();
  void openNotes();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  const bool isNew_;
  const VoteRule rule_;
  MemberForm form_;
  ui::EditField* sexo_ = nullptr;
  ui::EditField* ape1_ = nullptr;
  ui::EditField* ape2_ = nullptr;
  ui::EditField* nomb_ = nullptr;
  ui::EditField* razon_ = nullptr;
  std::array<QLabel*, 3> nameCaptions_{};
  ui::EditField* cuenta_ = nullptr;
  QPushButton* sepa_ = nullptr;
  QLabel* inactiveLight_ = nullptr;
  QToolButton* photo_ = nullptr;
  QButtonGroup* documentGroup_ = nullptr;
  QButtonGroup* paymentGroup_ = nullptr;
  store::Sleeper sleep_;
  bool saved_ = false;
};

// Opens the member dialog over `parent`: a new member, or the member SOCIOS
// stands on (`isNew` false; nothing opens when it stands past the last). True
// when the member was saved; SOCIOS then stands on the saved record.
bool ALTASOCIO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, bool isNew);

}  // namespace canalix::members
