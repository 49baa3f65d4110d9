// TEMPORARY list of a member's parcels; see the header.
#include "members/parcel_provisional_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "members/parcel_dialog.h"
#include "members/parcels_bulk_dialog.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using ui::toQt;

// Builds one list row from the current PARCELAS record: the parcel number, its name padded to 30,
// the surface as 7.2, the last index 8 wide, and a marker when NoRecibo is set. The pieces are
// joined as the stored Windows-1252 text and converted to UTF-8 only at the end, so the padding
// counts stored characters.
std::string parcelLine(const store::WorkArea& p) {
  return output::utf8FromCp1252(p.getText("Numparcela") + "  " + output::PADR(p.getText("Parcela"), 30) +
                                "  " + output::STR(p.getNumber("Superficie"), 7, 2) + "  " +
                                output::STR(p.getNumber("ActMetros"), 8) +
                                (p.getLogical("NoRecibo") ? "  (no activa)" : ""));
}

class ProvisionalList : public QDialog {
 public:
  ProvisionalList(ui::UiPort& ui, store::Workspace& ws, QWidget* parent) : QDialog(parent), ui_(ui), ws_(ws) {
    setWindowTitle("Parcelas del socio (provisional)");
    auto* layout = new QVBoxLayout(this);
    // The label shows the member SOCIOS stands on when the list is built, so the caller must have
    // positioned SOCIOS first.
    layout->addWidget(new QLabel(
        toQt(output::utf8FromCp1252(output::ALLTRIM(ws.area("SOCIOS").getText("NumSocio")) + " - " +
                                    output::ALLTRIM(ws.area("SOCIOS").getText("Nombre"))))));
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFont(QFont("Monospace"));
    list_->setMinimumWidth(560);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    // The helper captures `buttons` by reference and is used only inside the constructor, while
    // that layout is alive; each click runs its action with the dialog as the connection's
    // context.
    const auto add = [&](const char* text, auto action) {
      auto* b = new QPushButton(text);
      connect(b, &QPushButton::clicked, this, action);
      buttons->addWidget(b);
    };
    add("Nueva parcela", [this] { run('1', true); });
    add("Ver/Modificar", [this] { run('1', false); });
    add("Lectura", [this] { run('2', false); });
    add("Varias lecturas", [this] { bulk(); });
    add("Cerrar", [this] { reject(); });
    layout->addLayout(buttons);
    reload();
  }

 private:
  // Walks the whole PARCELAS area from the top and keeps the records whose NumSocio equals the
  // member's number as stored, padding included. Each row keeps its record number so run and bulk
  // can go back to that record. The scan leaves PARCELAS at end of file.
  void reload() {
    list_->clear();
    store::WorkArea& p = ws_.area("PARCELAS");
    const std::string member = ws_.area("SOCIOS").getText("NumSocio");
    p.DBGOTOP();
    for (; !p.Eof(); p.DBSKIP()) {
      if (p.getText("NumSocio") != member) continue;
      auto* item = new QListWidgetItem(toQt(parcelLine(p)));
      item->setData(Qt::UserRole, static_cast<uint>(p.RECNO()));
      list_->addItem(item);
    }
  }
  void run(char mode, bool isNew) {
    // Viewing or reading needs a selected row; with none nothing opens. A new parcel instead takes
    // its member from SOCIOS.
    if (!isNew) {
      QListWidgetItem* item = list_->currentItem();
      if (!item) return;
      ws_.area("PARCELAS").DBGOTO(item->data(Qt::UserRole).toUInt());
    }
    ALTAPARCELA(this, ui_, ws_, mode, isNew);
    // The list is rebuilt whatever the dialog returned, since a number, a reading or the holder
    // may have changed; a parcel given to another member drops out of the list.
    reload();
  }
  void bulk() {
    // Texts and record numbers are filled in step, one pair per selected row and in the
    // selection's order. With fewer than two rows nothing opens.
    std::vector<std::string> texts;
    std::vector<uint32_t> records;
    for (QListWidgetItem* item : list_->selectedItems()) {
      texts.push_back(ui::fromQt(item->text()));
      records.push_back(item->data(Qt::UserRole).toUInt());
    }
    if (records.size() < 2) return;
    PARCELASVARIAS(this, ui_, ws_.area("PARCELAS"), texts, records);
    reload();
  }

  ui::UiPort& ui_;
  store::Workspace& ws_;
  QListWidget* list_ = nullptr;
};

}  // namespace

void PARCELASPROVISIONAL(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  bool ok = false;
  const QString typed = QInputDialog::getText(parent, "Parcelas del socio (provisional)",
                                              "Número de socio:", QLineEdit::Normal, QString(), &ok);
  // Cancelling the prompt opens nothing.
  if (!ok) return;
  store::WorkArea& socios = ws.area("SOCIOS");
  // The typed text is normalised like the stored numbers before the seek. SOCIOS keeps the
  // NUMSOCIO order afterwards and, on a hit, stays on that member, which the list then reads.
  socios.DBSETORDER(socios.orderNumber("NUMSOCIO"));
  if (!socios.DBSEEK(memberNumber(ui::fromQt(typed)))) {
    ui.alert(kMemberNotFound, kAttentionTitle);
    return;
  }
  ProvisionalList list(ui, ws, parent);
  list.exec();
}

}  // namespace canalix::members
