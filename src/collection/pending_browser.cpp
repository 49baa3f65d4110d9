#include "collection/pending_browser.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "collection/receipt_form.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "output/word_processor.h"
#include "output/word_processor_qt.h"
#include "ui/qt/qt_text.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {
namespace {

using output::ALLTRIM;

std::string utf8(const store::WorkArea& a, const char* field) { return output::utf8FromCp1252(a.getText(field)); }
QString amount(double v) { return ui::toQt(output::ALLTRIM(output::STR(v, 10, 2))); }

QLabel* statusLabel(QWidget* parent, QColor background) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSize(12);
  l->setFont(f);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, Qt::black);
  l->setPalette(p);
  l->setMargin(3);
  return l;
}

QPushButton* button(QWidget* parent, const char* text, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  return b;
}

}  // namespace

QColor memberColour(int position) {
  static const QColor colours[] = {{192, 192, 192}, {200, 150, 100}, {250, 200, 15}, {200, 175, 100},
                                   {1, 200, 150},   {150, 175, 16},  {190, 175, 190}, {200, 250, 150},
                                   {128, 128, 0},   {250, 150, 120}};
  return colours[position % 10];
}

ClaimDialog::ClaimDialog(ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& keys, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  setWindowTitle("Imprimir reclamaciones de recibos pendientes de pago");
  const store::WorkArea& f = ws.area("FRECU2");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(ui::toQt(std::to_string(keys.size()) + " Recibos seleccionados"), this));
  auto* list = new QListWidget(this);
  for (const std::string& k : keys) list->addItem(ui::toQt(k));
  list->setMaximumHeight(140);
  v->addWidget(list);
  detail_ = new QCheckBox("Imprimir solo el detalle de los recibos", this);
  detail_->setChecked(f.getLogical("CDetalle"));
  v->addWidget(detail_);
  auto* form = new QFormLayout;
  preWord_ = new QCheckBox("Ver cada carta en el procesador de textos", this);
  preWord_->setChecked(f.getLogical("PreWord"));
  cuantos_ = new QSpinBox(this);
  cuantos_->setRange(0, 9);
  cuantos_->setValue(int(f.getNumber("CuantosR")));
  importe2_ = new QDoubleSpinBox(this);
  importe2_->setRange(0, 99999.99);
  importe2_->setDecimals(2);
  importe2_->setValue(f.getNumber("Importe2"));
  template_ = new QLineEdit(ui::toQt(ALLTRIM(utf8(f, "RutaDoc"))), this);
  template_->setReadOnly(true);
  template_->setStyleSheet("QLineEdit { color: black; background: rgb(255, 200, 100); }");
  auto* choose = button(this, "...", "Seleccionar fichero de texto WORD a fusionar con los datos de los socios seleccionados");
  auto* row = new QHBoxLayout;
  row->addWidget(template_, 1);
  row->addWidget(choose);
  form->addRow(preWord_);
  form->addRow("Recibos que lista la carta:", cuantos_);
  form->addRow("Importe añadido:", importe2_);
  form->addRow("Carta:", row);
  v->addLayout(form);
  letterFields_ = {preWord_, cuantos_, importe2_, template_, choose};
  auto* buttons = new QHBoxLayout;
  auto* print = button(this, "    Imprimir", " Imprimir reclamaciones ");
  auto* cancel = button(this, "    Cancelar", " Cancelar impresión ");
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(cancel);
  v->addLayout(buttons);
  connect(detail_, &QCheckBox::toggled, this, [this] { showLetterFields(); });
  connect(choose, &QPushButton::clicked, this, [this] {
    const auto file = ui_.openFile("Seleccionar fichero de texto WORD a fusionar",
                                   std::filesystem::path(template_->text().toStdString()).parent_path(),
                                   {{"Documentos (*.doc *.docx *.odt)", "*.doc *.docx *.odt"}});
    if (file) template_->setText(ui::toQt(file->string()));
  });
  connect(print, &QPushButton::clicked, this, [this] {
    store();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    store();
    reject();
  });
  showLetterFields();
}

void ClaimDialog::showLetterFields() {
  for (QWidget* w : letterFields_) w->setVisible(!detail_->isChecked());
}

ClaimOptions ClaimDialog::options() const {
  ClaimOptions o;
  o.cuantosR = cuantos_->value();
  o.importe2 = importe2_->value();
  o.letterTemplate = template_->text().toStdString();
  o.preWord = preWord_->isChecked();
  o.detailOnly = detail_->isChecked();
  return o;
}

void ClaimDialog::store() {
  const ClaimOptions o = options();
  ui::writeRecord(ui_, ws_.area("FRECU2"), [&](store::WorkArea& f) {
    f.put("CDetalle", o.detailOnly);
    f.put("PreWord", o.preWord);
    f.put("CuantosR", double(o.cuantosR));
    f.put("Importe2", o.importe2);
    f.put("RutaDoc", output::PADR(output::cp1252FromUtf8(o.letterTemplate.string()), 100));
  });
}

PendingBrowser::PendingBrowser(ui::UiPort& ui, store::Workspace& ws, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  setWindowTitle("Todos los recibos pendientes de pago");
  auto* v = new QVBoxLayout(this);
  auto* heading = new QLabel("RECIBOS PENDIENTES DE PAGO", this);
  QFont hf = heading->font();
  hf.setBold(true);
  hf.setPointSize(16);
  heading->setFont(hf);
  auto* top = new QHBoxLayout;
  top->addWidget(heading);
  top->addStretch();
  counter_ = new QLabel(this);
  counter_->setToolTip(" Número total de recibos pendientes de pago ");
  counter_->setFont(hf);
  top->addWidget(counter_);
  v->addLayout(top);
  auto* status = new QHBoxLayout;
  member_ = statusLabel(this, QColor(255, 234, 175));
  parcel_ = statusLabel(this, QColor(150, 250, 150));
  count_ = statusLabel(this, QColor(255, 150, 50));
  owed_ = statusLabel(this, QColor(1, 200, 150));
  status->addWidget(member_, 3);
  status->addWidget(parcel_, 3);
  status->addWidget(count_);
  status->addWidget(owed_);
  v->addLayout(status);

  const QStringList titles = {" ", "Fecha ", "Recibo", "Parcela", "Soc.", "Nombre", "F.Pago",
                              "Total", "Recargo", "Total+Rec."};
  table_ = new QTableWidget(0, int(titles.size()), this);
  table_->setHorizontalHeaderLabels(titles);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  const int widths[] = {18, 85, 110, 180, 45, 230, 85, 75, 75, 85};
  for (int c = 0; c < titles.size(); ++c) table_->setColumnWidth(c, widths[c]);
  table_->installEventFilter(this);
  v->addWidget(table_, 1);

  auto* buttons = new QHBoxLayout;
  auto* print = button(this, "    Imprimir", " Imprimir reclamaciones de los recibos seleccionados ");
  auto* all = button(this, "Todos", " Selecciona/Deselecciona todos los recibos ");
  auto* member = button(this, "Socio",
                        " Selecciona/Deselecciona todas los recibos del mismo socio que el registro activo  (También "
                        "con tecla INTRO o DOBLE CLICK del ratón )");
  auto* one = button(this, "Recibo", " Selecciona/Deselecciona el recibo activo (También con la barra espaciadora o "
                                     "el botón derecho del ratón) ");
  auto* leave = button(this, "    Salir", " Salir ");
  for (QPushButton* b : {print, all, member, one}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(leave);
  v->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, [this] { printClaims(); });
  connect(all, &QPushButton::clicked, this, [this] { toggleAll(); });
  connect(member, &QPushButton::clicked, this, [this] { toggleMember(); });
  connect(one, &QPushButton::clicked, this, [this] { toggleCurrent(); });
  connect(leave, &QPushButton::clicked, this, &QDialog::accept);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { toggleMember(); });
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QTableWidget::customContextMenuRequested, this, [this] { toggleCurrent(); });
  connect(table_, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
  fill();
  resize(1100, 600);
}

std::string PendingBrowser::keyOf(uint32_t recno) {
  store::WorkArea& r = ws_.area("RECIBOS");
  r.DBGOTO(recno);
  return utf8(r, "NumRecibo") + "-" + utf8(r, "Numparcela") + "-" + utf8(r, "Ano") + "-" + utf8(r, "Parcela");
}

void PendingBrowser::fill() {
  records_ = pendingReceipts(ws_);
  store::WorkArea& r = ws_.area("RECIBOS");
  const uint32_t keep = r.RECNO();
  table_->setRowCount(int(records_.size()));
  members_.clear();
  positions_.clear();
  std::vector<std::string> order;
  for (size_t i = 0; i < records_.size(); ++i) {
    r.DBGOTO(records_[i]);
    const std::string socio = r.getText("NumSocio");
    if (std::find(order.begin(), order.end(), socio) == order.end()) order.push_back(socio);
    members_.push_back(socio);
    positions_.push_back(int(std::find(order.begin(), order.end(), socio) - order.begin()) + 1);
    const QStringList cells = {"",
                               ui::toQt(output::DTOC(r.getDate("FEmision"))),
                               ui::toQt(utf8(r, "Numparcela") + "/" + utf8(r, "NumRecibo") + "/" + utf8(r, "Ano")),
                               ui::toQt(ALLTRIM(utf8(r, "Parcela"))),
                               ui::toQt(utf8(r, "NumSocio")),
                               ui::toQt(ALLTRIM(utf8(r, "Nombre"))),
                               ui::toQt(formDate(r.getDate("FPago"))),
                               amount(r.getNumber("ITotal")),
                               amount(r.getNumber("IRecargo")),
                               amount(r.getNumber("ITotalyR"))};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c >= 7) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(int(i), c, item);
    }
  }
  r.DBGOTO(keep);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05zu", records_.size());
  counter_->setText(digits);
  paintRows();
  if (!records_.empty()) table_->setCurrentCell(0, 1);
}

void PendingBrowser::paintRows() {
  for (int i = 0; i < table_->rowCount(); ++i) {
    const bool sel = std::find(selected_.begin(), selected_.end(), records_[size_t(i)]) != selected_.end();
    for (int c = 0; c < table_->columnCount(); ++c) {
      QTableWidgetItem* item = table_->item(i, c);
      item->setBackground(memberColour(positions_[size_t(i)]));
      item->setForeground(sel ? QColor(255, 0, 0) : QColor(0, 0, 0));
    }
    table_->item(i, 0)->setText(sel ? QStringLiteral("\u2713") : QString());
  }
}

void PendingBrowser::rowChanged() {
  const int row = table_->currentRow();
  if (row < 0 || size_t(row) >= records_.size()) return;
  store::WorkArea& r = ws_.area("RECIBOS");
  r.DBGOTO(records_[size_t(row)]);
  member_->setText(ui::toQt(ALLTRIM(utf8(r, "NumSocio")) + " - " + ALLTRIM(utf8(r, "Nombre"))));
  parcel_->setText(ui::toQt(ALLTRIM(utf8(r, "Numparcela")) + " - " + ALLTRIM(utf8(r, "Parcela"))));
  int count = 0;
  double owed = 0, totals = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (members_[i] != members_[size_t(row)]) continue;
    r.DBGOTO(records_[i]);
    ++count;
    totals += r.getNumber("ITotalyR");
    owed += r.getNumber("ITotalyR") - (r.getDate("FPago").empty() ? 0 : r.getNumber("ITotal"));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%3d", count);
  count_->setText(text);
  owed_->setText(ui::toQt(output::STR(output::ROUND(owed, 2), 8, 2)));
  count_->setVisible(totals != 0);
  owed_->setVisible(totals != 0);
}

void PendingBrowser::toggleCurrent() {
  const int row = table_->currentRow();
  if (row < 0) return;
  const uint32_t recno = records_[size_t(row)];
  const auto at = std::find(selected_.begin(), selected_.end(), recno);
  if (at == selected_.end()) selected_.push_back(recno);
  else selected_.erase(at);
  paintRows();
}

void PendingBrowser::toggleMember() {
  const int row = table_->currentRow();
  if (row < 0) return;
  const std::string socio = members_[size_t(row)];
  const bool selected = std::find(selected_.begin(), selected_.end(), records_[size_t(row)]) != selected_.end();
  for (size_t i = 0; i < records_.size(); ++i) {
    if (members_[i] != socio) continue;
    const auto at = std::find(selected_.begin(), selected_.end(), records_[i]);
    if (selected && at != selected_.end()) selected_.erase(at);
    if (!selected && at == selected_.end()) selected_.push_back(records_[i]);
  }
  paintRows();
}

void PendingBrowser::toggleAll() {
  if (!selected_.empty()) selected_.clear();
  else selected_ = records_;
  paintRows();
}

void PendingBrowser::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space) {
    toggleCurrent();
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    toggleMember();
  } else {
    QDialog::keyPressEvent(e);
    return;
  }
  e->accept();
}

bool PendingBrowser::eventFilter(QObject* watched, QEvent* e) {
  if (watched == table_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
      key == Qt::Key_Space ? toggleCurrent() : toggleMember();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void PendingBrowser::printClaims() {
  std::vector<std::string> keys;
  for (const uint32_t recno : selected_) keys.push_back(keyOf(recno));
  ClaimDialog d(ui_, ws_, keys, this);
  if (d.exec() != QDialog::Accepted) return;
  const ClaimOptions options = d.options();
  output::WordProcessor processor(ui_, output::desktopWordProcessor());
  output::TWord word(processor);
  output::previewJob(
      ui_, std::string(kClaimJobName),
      [&](output::PageCanvas& job) { IMPRIMERECLA(ui_, job, ws_, selected_, options, &word); }, true);
}

}  // namespace canalix::collection
