// The community chooser and the community name editor.
#include "shell/multiples_dialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/qt/bitmap_icons.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::shell {

namespace {

// The name field's maximum length in characters, and the basis of its minimum width.
constexpr int kNameWidth = 50;

}  // namespace

// ---- COMUNIDADES ----

ComunidadesDialog::ComunidadesDialog(ui::UiPort& ui, store::Workspace& programWs, const Community& community,
                                     const QString& title, QWidget* parent)
    : QDialog(parent), ui_(ui), programWs_(programWs), community_(community) {
  setWindowTitle(title);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = ui::rightAlignedForm();
  auto* code = new QLineEdit(ui::toQt(community.code), this);
  code->setObjectName(QStringLiteral("codeField"));
  code->setReadOnly(true);
  code->setFocusPolicy(Qt::NoFocus);
  // Wide enough for four digits plus 16 pixels for the frame and margins.
  code->setMaximumWidth(code->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
  QPalette p = code->palette();
  // The read-only code field takes the window's background as its base colour.
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  code->setPalette(p);
  form->addRow(QStringLiteral("Código:"), code);
  name_ = new QLineEdit(ui::toQt(community.name), this);
  name_->setObjectName(QStringLiteral("nameField"));
  name_->setMaxLength(kNameWidth);
  // Two thirds of the width of 50 'M' characters; with an 'M' 10 px wide that is 500 * 2 / 3 = 333
  // px.
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QString(kNameWidth, QLatin1Char('M'))) * 2 / 3);
  form->addRow(ui::captionFor("&Nombre:", name_), name_);
  layout->addLayout(form);
  accept_ = ui::dialogButton("ACEPTAR", "    Aceptar", "", "acceptButton", this);
  auto* cancel = ui::dialogButton("CANCELAR", "    Cancelar", "", "cancelButton", this);
  accept_->setDefault(true);
  layout->addLayout(ui::buttonRow({accept_, cancel}));
  // Aceptar goes through save, so the editor stays open when the rename is refused.
  connect(accept_, &QPushButton::clicked, this, &ComunidadesDialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ComunidadesDialog::~ComunidadesDialog() = default;

void ComunidadesDialog::save() {
  // Closes with Accepted only when renameCommunity reports success; the record number of the copy
  // taken at construction picks the row.
  if (renameCommunity(ui_, programWs_, community_.record, ui::fromQt(name_->text()))) accept();
}

// ---- MULTIPLES ----

MenuDatoDialog::MenuDatoDialog(ui::UiPort& ui, store::Workspace& programWs, QWidget* parent)
    : QDialog(parent), ui_(ui), programWs_(programWs) {
  setWindowTitle(ui::toQt(kChooserTitle));
  setModal(true);
  // Together with the empty reject() override, Esc and the title bar cannot end the dialog; only
  // its buttons, Enter and a double click can.
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(ui::toQt(kChooserHeading), this);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 16pt; }"));
  layout->addWidget(heading);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("communityList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("    Nombre")});
  list_->setColumnWidth(0, 80);
  list_->setColumnWidth(1, 300);
  list_->setMinimumSize(400, 260);
  // Lets eventFilter turn Return and Enter on the list into choose.
  list_->installEventFilter(this);
  layout->addWidget(list_, 1);
  modify_ = ui::dialogButton("MODIFICAR", "   Modificar", "", "modifyButton", this);
  cancel_ = ui::dialogButton("CANCELAR", "    Cancelar", "", "cancelButton", this);
  accept_ = ui::dialogButton("ACEPTAR", "    Aceptar", "", "acceptButton", this);
  layout->addLayout(ui::buttonRow({modify_, cancel_, accept_}));
  connect(modify_, &QPushButton::clicked, this, &MenuDatoDialog::modify);
  connect(cancel_, &QPushButton::clicked, this, &MenuDatoDialog::cancel);
  connect(accept_, &QPushButton::clicked, this, &MenuDatoDialog::choose);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &MenuDatoDialog::choose);
  fill(0);
  list_->setFocus();
}

MenuDatoDialog::~MenuDatoDialog() = default;

void MenuDatoDialog::fill(int keepRow) {
  // Reread on each fill so that list row i always matches communities_[i], which choose and modify
  // rely on.
  communities_ = readCommunities(programWs_);
  list_->clear();
  for (const Community& c : communities_)
    new QTreeWidgetItem(list_, {QStringLiteral("    ") + ui::toQt(c.code), ui::toQt(c.name)});
  // keepRow is clamped to the last row: keepRow 5 with 3 communities highlights row 2. On an empty
  // list nothing is current, and the row checks in choose and modify then do nothing.
  if (!communities_.empty()) list_->setCurrentItem(list_->topLevelItem(std::min(keepRow, int(communities_.size()) - 1)));
}

void MenuDatoDialog::choose() {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  if (row < 0 || row >= int(communities_.size())) return;
  // Stored before done() so chosen() holds it once exec returns.
  chosen_ = communities_[size_t(row)];
  done(QDialog::Accepted);
}

void MenuDatoDialog::modify() {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  if (row < 0 || row >= int(communities_.size())) return;
  const Community& c = communities_[size_t(row)];
  // The editor keeps its own copy of the community, so the refill below may replace communities_
  // while it is still in scope.
  ComunidadesDialog editor(ui_, programWs_, c, ui::toQt("Ver/Modificar " + c.code + "-" + c.name), this);
  // The list is reread only after an accepted rename, with the same row highlighted again.
  if (editor.exec() == QDialog::Accepted) fill(row);
  list_->setFocus();
}

void MenuDatoDialog::cancel() {
  chosen_.reset();
  // done() is called directly because reject() is overridden to do nothing.
  done(QDialog::Rejected);
}

bool MenuDatoDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      choose();
      // Consuming the key keeps the list from handling it too.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<std::string> MULTIPLES(ui::UiPort& ui, const std::filesystem::path& programDir,
                                     const std::string& parameter, QWidget* parent) {
  // An empty optional means the parameter was rejected.
  const std::optional<int> count = communityCount(parameter);
  if (!count) {
    ui.info(kWrongParameter);
    return std::nullopt;
  }
  store::Workspace programWs(programDir);
  // MenuDatoDialog needs COMU open, so the list is created and opened first.
  createCommunityList(programWs, *count);
  openCommunityList(programWs);
  std::optional<Community> chosen;
  {
    MenuDatoDialog dialog(ui, programWs, parent);
    dialog.exec();
    chosen = dialog.chosen();
  }
  // The tables are closed whether or not a community was chosen.
  programWs.DBCLOSEALL();
  if (!chosen) return std::nullopt;
  // Only a chosen community gets its folder prepared.
  prepareCommunityDirectory(programDir, chosen->code);
  return communityTitle(*chosen);
}

}  // namespace canalix::shell
