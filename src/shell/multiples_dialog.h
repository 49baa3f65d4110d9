// MULTIPLES: the choice of the community to work with at start-up in
// multi-community mode (dialog template MENUDATO), and COMUNIDADES, the editor
// of a community's name (template CODIGOS).
#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/communities.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace canalix::shell {

class ComunidadesDialog : public QDialog {
  Q_OBJECT

 public:
  ComunidadesDialog(ui::UiPort& ui, store::Workspace& programWs, const Community& community, const QString& title,
                    QWidget* parent = nullptr);
  ~ComunidadesDialog() override;

  QLineEdit* nameField() const { return name_; }
  QPushButton* acceptButton() const { return accept_; }

 public slots:
  void save();  // "    Aceptar"

 private:
  ui::UiPort& ui_;
  store::Workspace& programWs_;
  Community community_;
  QLineEdit* name_;
  QPushButton* accept_;
};

class MenuDatoDialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: COMU open in `programWs`.
  MenuDatoDialog(ui::UiPort& ui, store::Workspace& programWs, QWidget* parent = nullptr);
  ~MenuDatoDialog() override;

  QTreeWidget* list() const { return list_; }
  QPushButton* acceptButton() const { return accept_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* modifyButton() const { return modify_; }
  // The community chosen; nullopt after Cancelar.
  const std::optional<Community>& chosen() const { return chosen_; }

 public slots:
  void choose();  // Aceptar, double click, Enter on the list
  void modify();  // "   Modificar": COMUNIDADES on the highlighted community
  void cancel();  // "    Cancelar"
  // The dialog is left only through its buttons.
  void reject() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill(int keepRow);

  ui::UiPort& ui_;
  store::Workspace& programWs_;
  std::vector<Community> communities_;
  QTreeWidget* list_;
  QPushButton* modify_;
  QPushButton* cancel_;
  QPushButton* accept_;
  std::optional<Community> chosen_;
};

// MULTIPLES over the program's folder `programDir`: checks the parameter
// (a wrong one is told with "Parámetro incorrecto..." and ends the choice),
// creates COMU when missing, lets the user choose, prepares the community's
// folder. Returns the community title, or nullopt when the program must end
// without touching anything more.
std::optional<std::string> MULTIPLES(ui::UiPort& ui, const std::filesystem::path& programDir,
                                     const std::string& parameter, QWidget* parent = nullptr);

}  // namespace canalix::shell
