/*
 * Qt dialogs for a euro/peseta calculator, an adding machine with a printed tape, a month
 * calendar, and a form of identifier checks and day counts, plus three entry functions that run
 * them modally. In the two calculators, every button and mapped key goes through a single press
 * method. That method passes a key text to the calculation object (calc_ or machine_) and then
 * calls refresh, which repaints the displays from that object's state. The percentage settings and
 * the adding machine live in function-local statics, so they last for the whole run. The calendar
 * keeps a selected date and redraws a 42-button grid from it.
 */
#include "config/calculator_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/identifiers.h"
#include "output/date_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::config {
namespace {

// A right-aligned, sunken, bold monospace label used as a calculator display. The caller's style
// sheet sets its colours.
QLabel* display(const QString& style, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setStyleSheet(style);
  QFont f("Liberation Mono");
  f.setPointSize(14);
  f.setBold(true);
  l->setFont(f);
  l->setMinimumWidth(280);
  return l;
}

// Buttons take no focus, so typed keys reach the dialog's keyPressEvent rather than a focused
// button. With autoDefault off, no button becomes the dialog's default for Return, which each
// keyPressEvent maps to "=" instead.
QPushButton* keyButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setToolTip(tip);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumSize(46, 34);
  return b;
}

// The percentage dialog (PORCIEN); its settings last for the whole run.
struct PercentSettings {
  int option = 1;
  double percent = 0;
};
PercentSettings& percentSettings() {
  // Built on first call and kept until exit, so the last percentage and option are proposed again
  // the next time the dialog opens.
  static PercentSettings s;
  return s;
}

// Returns false on "Cancelar" and leaves the settings untouched. On "Aceptar" it stores the value,
// capped at 99.99 by the spin box, and the checked option as i + 1, which keeps option within 1 to
// 3.
bool askPercentage(QWidget* parent) {
  QDialog d(parent);
  d.setWindowTitle("Cálculo de porcentajes");
  auto* p = new QDoubleSpinBox(&d);
  p->setRange(0, 99.99);
  p->setDecimals(2);
  p->setSuffix(" %");
  p->setValue(percentSettings().percent);
  QRadioButton* options[3] = {new QRadioButton("&Porcentaje de la cantidad", &d),
                              new QRadioButton("Cantidad &más el porcentaje", &d),
                              new QRadioButton("Cantidad &sin el porcentaje incluido", &d)};
  options[percentSettings().option - 1]->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  buttons->button(QDialogButtonBox::Ok)->setText("Aceptar");
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancelar");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  auto* layout = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  form->addRow("Porcenta&je:", p);
  layout->addLayout(form);
  for (QRadioButton* o : options) layout->addWidget(o);
  layout->addWidget(buttons);
  // Placed at a fixed offset from the parent's top-left corner rather than centred.
  if (parent) d.move(parent->geometry().topLeft() + QPoint(10, 105));
  if (d.exec() != QDialog::Accepted) return false;
  percentSettings().percent = p->value();
  for (int i = 0; i < 3; ++i)
    if (options[i]->isChecked()) percentSettings().option = i + 1;
  return true;
}

}  // namespace

CalculatorDialog::CalculatorDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Calculadora Euros/Pesetas");
  setProperty("helpTopic", "11. Utilidades");
  pesetas_ = display("background: black; color: yellow;", this);
  euros_ = display("background: black; color: yellow;", this);
  toPesetas_ = new QRadioButton("Pesetas", this);
  toEuros_ = new QRadioButton("Euros", this);
  toEuros_->setChecked(true);
  toPesetas_->setFocusPolicy(Qt::NoFocus);
  toEuros_->setFocusPolicy(Qt::NoFocus);
  // Only toPesetas_ is connected. The two radio buttons are exclusive, so choosing "Euros" toggles
  // toPesetas_ off, and the lambda then sets kEuros. Either choice therefore reaches calc_.
  connect(toPesetas_, &QRadioButton::toggled, this, [this](bool on) {
    calc_.setCurrency(on ? kPesetas : kEuros);
    refresh();
  });
  auto* displays = new QGridLayout;
  displays->addWidget(toPesetas_, 0, 0);
  displays->addWidget(pesetas_, 0, 1);
  displays->addWidget(toEuros_, 1, 0);
  displays->addWidget(euros_, 1, 1);

  struct Key {
    const char* text;
    const char* tip;
    int row, col;
  };
  // Four rows of five keys. The texts double as the commands press recognises, and the tips are
  // shown only on the function keys.
  static constexpr Key kKeys[] = {
      {"7", "", 0, 0}, {"8", "", 0, 1}, {"9", "", 0, 2}, {"/", "", 0, 3}, {"C", "Poner a cero", 0, 4},
      {"4", "", 1, 0}, {"5", "", 1, 1}, {"6", "", 1, 2}, {"*", "", 1, 3}, {"←", "Borrar último dígito", 1, 4},
      {"1", "", 2, 0}, {"2", "", 2, 1}, {"3", "", 2, 2}, {"-", "", 2, 3}, {"+/-", "Cambio de signo", 2, 4},
      {"0", "", 3, 0}, {".", "", 3, 1}, {"=", "", 3, 2}, {"+", "", 3, 3}, {"%", "Cálculo de porcentajes", 3, 4}};
  auto* grid = new QGridLayout;
  for (const Key& k : kKeys) {
    const QString text = QString::fromUtf8(k.text);
    QPushButton* b = keyButton(text, QString::fromUtf8(k.tip), this);
    // keys_ maps each key text to its button. This lets keyPressEvent accept a typed character
    // only when a key with that exact text exists.
    keys_[text] = b;
    grid->addWidget(b, k.row, k.col);
    // text is captured by value, so each button keeps its own key text after the loop variable is
    // gone.
    connect(b, &QPushButton::clicked, this, [this, text] { press(text); });
  }
  auto* other = new QToolButton(this);
  other->setIcon(ui::bitmapIcon("CALCULA"));
  other->setText("NIF...");
  other->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  other->setToolTip("Cálculo del NIF,NAF,CCC y dias entre dos fechas");
  connect(other, &QToolButton::clicked, this, [this] {
    OtherCalculationsDialog d(this);
    d.exec();
  });
  auto* close = keyButton("Salir", " Salir ", this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(other);
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(displays);
  layout->addLayout(grid);
  layout->addLayout(bottom);
  refresh();
}

void CalculatorDialog::press(const QString& key) {
  // Digits and "." both go to digit. "←" is a single QString unit too, but it is neither a digit
  // nor ".", so it falls through to the backspace branch.
  if (key.size() == 1 && (key[0].isDigit() || key == ".")) {
    calc_.digit(key[0].toLatin1());
  } else if (key == "+" || key == "-" || key == "*" || key == "/") {
    calc_.operation(key[0].toLatin1());
  } else if (key == "=") {
    calc_.equals();
  } else if (key == "C") {
    calc_.clear();
  } else if (key == "←") {
    calc_.backspace();
  } else if (key == "+/-") {
    calc_.changeSign();
  } else if (key == "%") {
    // The percentage applies only when the dialog is accepted. A cancel still refreshes the
    // display, but calc_ is unchanged.
    if (askPercentage(this)) calc_.percentage(percentSettings().option, percentSettings().percent);
  }
  refresh();
}

void CalculatorDialog::refresh() {
  const bool pesetas = calc_.currency() == kPesetas;
  pesetas_->setText(ui::toQt(calc_.pesetasDisplay()));
  euros_->setText(ui::toQt(calc_.eurosDisplay()));
  // The display of the chosen currency turns white on black text, and the other keeps the
  // construction colours, yellow on black.
  pesetas_->setStyleSheet(pesetas ? "background: white; color: black;" : "background: black; color: yellow;");
  euros_->setStyleSheet(pesetas ? "background: black; color: yellow;" : "background: white; color: black;");
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event) {
  // Upper-casing lets "s" and "c" act like "S" and "C". Backspace and Return are tested by key
  // code first, because their text is not a key label.
  const QString t = event->text().toUpper();
  if (event->key() == Qt::Key_Backspace) return press("←");
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return press("=");
  if (t == "S") return press("+/-");
  if (t == "C") return press("C");
  // A decimal comma is taken as the point.
  if (t == ",") return press(".");
  // Other single characters, such as digits, operators, "=" and "%", are pressed only when they
  // name a key. Anything else goes to QDialog, so Escape still closes the dialog.
  if (t.size() == 1 && keys_.count(t)) return press(t);
  QDialog::keyPressEvent(event);
}

// The adding machine.

AddingMachineDialog::AddingMachineDialog(AddingMachine& machine, QWidget* parent)
    : QDialog(parent), machine_(machine) {
  // machine_ is a reference, so the tape and result outlive the dialog. calculadora keeps that
  // machine in a static.
  setWindowTitle(" Calculadora");
  setProperty("helpTopic", "11. Utilidades");
  entry_ = display("background: #ffffc0; color: black;", this);
  result_ = display("background: black; color: #00e000;", this);
  tape_ = new QListWidget(this);
  tape_->setFont(QFont("Liberation Mono", 11));
  tape_->setFocusPolicy(Qt::NoFocus);
  tape_->setMinimumHeight(180);
  struct Key {
    const char* text;
    const char* tip;
    int row, col;
  };
  // The same 4-by-5 layout as the calculator, plus "=" alone on a fifth row. "Salir" spans that
  // row's first three columns.
  static constexpr Key kKeys[] = {
      {"7", "", 0, 0},  {"8", "", 0, 1},  {"9", "", 0, 2},  {"/", "", 0, 3},  {"R", "Borra todos los cálculos", 0, 4},
      {"4", "", 1, 0},  {"5", "", 1, 1},  {"6", "", 1, 2},  {"x", "", 1, 3},  {"CE", "Borra último dígito", 1, 4},
      {"1", "", 2, 0},  {"2", "", 2, 1},  {"3", "", 2, 2},  {"-", "", 2, 3},  {"€→pts", "Convierte de euros a PTS", 2, 4},
      {"0", "", 3, 0},  {".", "", 3, 1},  {"+/-", "", 3, 2}, {"+", "", 3, 3}, {"pts→€", "Convierte de PTS a Euro", 3, 4},
      {"=", "", 4, 3}};
  auto* grid = new QGridLayout;
  for (const Key& k : kKeys) {
    const QString text = QString::fromUtf8(k.text);
    QPushButton* b = keyButton(text, QString::fromUtf8(k.tip), this);
    grid->addWidget(b, k.row, k.col);
    connect(b, &QPushButton::clicked, this, [this, text] { press(text); });
  }
  auto* exit = keyButton("     Salir", " Salir ", this);
  grid->addWidget(exit, 4, 0, 1, 3);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tape_);
  layout->addWidget(entry_);
  layout->addWidget(result_);
  layout->addLayout(grid);
  refresh();
}

void AddingMachineDialog::press(const QString& key) {
  // The conversion and sign keys carry display labels. Here they are turned into the machine's
  // codes "AP", "AE" and "S". Every other label, such as "x", "CE" or "R", is passed as it stands.
  if (key == "€→pts") {
    machine_.press("AP");
  } else if (key == "pts→€") {
    machine_.press("AE");
  } else if (key == "+/-") {
    machine_.press("S");
  } else {
    machine_.press(ui::fromQt(key));
  }
  refresh();
}

void AddingMachineDialog::refresh() {
  // The tape is rebuilt in full from aRolloCalc on each refresh rather than appended to.
  tape_->clear();
  for (const TapeLine& l : machine_.aRolloCalc()) {
    // Each value is right-aligned in 22 columns. The mark is left-aligned in 3, because a negative
    // field width in QString::arg pads on the right. Lines marked "=" are shaded green, and all
    // others yellow.
    auto* item = new QListWidgetItem(QString("%1 %2").arg(ui::toQt(l.value), 22).arg(ui::toQt(l.mark), -3), tape_);
    item->setBackground(l.mark == "=" ? QColor(200, 255, 200) : QColor(255, 255, 200));
  }
  tape_->scrollToBottom();
  // An empty entry is shown as "0".
  entry_->setText(machine_.entryText().empty() ? "0" : ui::toQt(machine_.entryText()));
  result_->setText(ui::toQt(machine_.display()));
}

void AddingMachineDialog::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text().toUpper();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return press("=");
  if (event->key() == Qt::Key_Backspace) return press("CE");
  // Unlike the calculator, a space changes the sign here and "S" closes the dialog, while "*" is
  // mapped to the "x" key.
  if (t == " ") return press("+/-");
  if (t == "E") return press("€→pts");
  if (t == "P") return press("pts→€");
  if (t == "S") return accept();
  if (t == "*") return press("x");
  if (t == ",") return press(".");
  // Only these characters reach press as typed. "R" clears the whole tape.
  if (t.size() == 1 && QString("0123456789.+-/=R").contains(t)) return press(t);
  QDialog::keyPressEvent(event);
}

// The calendar.

CalendarDialog::CalendarDialog(store::Date date, const QString& title, QWidget* parent)
    : QDialog(parent), selected_(date.empty() ? output::DATE() : date), today_(output::DATE()) {
  setWindowTitle(title);
  setProperty("helpTopic", "11. Utilidades");
  month_ = new QComboBox(this);
  for (const char* m : {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
                        "Octubre", "Noviembre", "Diciembre"})
    month_->addItem(m);
  month_->setToolTip("Selecione Mes");
  year_ = new QSpinBox(this);
  year_->setRange(1, 9999);
  year_->setGroupSeparatorShown(true);
  year_->setToolTip("Seleccione año");
  longDate_ = new QLabel(this);
  longDate_->setStyleSheet("color: blue; font-weight: bold;");
  auto* heads = new QLabel(" L     M      X      J      V      S      D", this);
  heads->setStyleSheet("color: red; font-weight: bold;");
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  const char* weekdays[] = {"L", "M", "X", "J", "V", "S", "D"};
  for (int c = 0; c < 7; ++c) {
    auto* h = new QLabel(weekdays[c], this);
    h->setAlignment(Qt::AlignCenter);
    h->setStyleSheet("color: red; font-weight: bold;");
    grid->addWidget(h, 0, c);
  }
  heads->hide();  // the heads stand over their columns in the grid
  // Six weeks of seven days fill grid rows 1 to 6, and row 0 holds the weekday heads. Clicking any
  // day closes the dialog as accepted.
  for (int i = 0; i < 42; ++i) {
    days_[i] = new QPushButton(this);
    days_[i]->setFixedSize(36, 28);
    days_[i]->setCheckable(true);
    days_[i]->setAutoDefault(false);
    grid->addWidget(days_[i], 1 + i / 7, i % 7);
    connect(days_[i], &QPushButton::clicked, this, &QDialog::accept);
  }
  connect(month_, &QComboBox::currentIndexChanged, this, [this](int m) {
    // redraw sets the combo box and spin box itself, and that emits these signals. The redrawing_
    // guard stops them from selecting again in the middle of a redraw. The combo index is 0-based,
    // hence m + 1.
    if (!redrawing_) select(chooseMonth(selected_, m + 1, today_));
  });
  connect(year_, &QSpinBox::valueChanged, this, [this](int y) {
    if (!redrawing_) select(chooseYear(selected_, y));
  });
  auto* top = new QHBoxLayout;
  top->addWidget(month_);
  top->addWidget(year_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(longDate_);
  layout->addLayout(grid);
  redraw();
}

void CalendarDialog::select(store::Date date) {
  selected_ = date;
  redraw();
}

void CalendarDialog::redraw() {
  redrawing_ = true;
  // The grid is laid out from the selected date's month and year, and the controls are brought
  // into line with it.
  const int month = output::MONTH(selected_);
  const int year = output::YEAR(selected_);
  month_->setCurrentIndex(month - 1);
  year_->setValue(year);
  longDate_->setText(ui::toQt(DDATETOSTRING(selected_)));
  const auto grid = calendarGrid(year, month);
  for (int i = 0; i < 42; ++i) {
    const store::Date d = grid[i];
    QPushButton* b = days_[i];
    // Single-digit days are padded to two characters so the buttons line up.
    b->setText(QString::number(output::DAY(d)).rightJustified(2));
    const bool inMonth = output::MONTH(d) == month;
    // Days outside the month are grey and the selected day is blue. Today is red unless it is also
    // selected, in which case it stays blue.
    QString colour = inMonth ? "black" : "grey";
    if (d == selected_) colour = "blue";
    if (d == today_) colour = d == selected_ ? "blue" : "red";
    b->setStyleSheet("color: " + colour + ";");
    b->setToolTip(d == selected_ ? "Selecionada" : d == today_ ? "Hoy" : ui::toQt(output::DTOC(d)));
    b->setChecked(d == selected_);
  }
  redrawing_ = false;
}

// Other calculations.

OtherCalculationsDialog::OtherCalculationsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Cálculo del NIF, NAF, CCC y días entre dos fechas");
  setProperty("helpTopic", "11. Utilidades");
  auto* form = new QFormLayout(this);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* nif = new QLineEdit(this);
  nif->setMaxLength(9);
  auto* nifLetter = new QLabel(this);
  connect(nif, &QLineEdit::editingFinished, this, [nif, nifLetter] {
    std::string label;
    // VALIDANIF fills label from the upper-cased entry, and the label is shown beside the field.
    members::VALIDANIF(ui::fromQt(nif->text().toUpper()), label);
    nifLetter->setText(ui::toQt(label));
  });
  auto* nifRow = new QHBoxLayout;
  nifRow->addWidget(nif);
  nifRow->addWidget(nifLetter);
  form->addRow("&NIF (letra):", nifRow);

  // Adds a row with a two-digit province field and a number field of `digits` digits. The check
  // runs only when the number field finishes editing, so changing just the province does not
  // update the result.
  const auto socialRow = [this, form](const QString& label, int digits, bool naf) {
    auto* province = new QLineEdit(this);
    province->setInputMask("99");
    province->setMaximumWidth(40);
    auto* number = new QLineEdit(this);
    number->setInputMask(QString(digits, '9'));
    auto* result = new QLabel(this);
    connect(number, &QLineEdit::editingFinished, this, [=] {
      std::string label;
      const std::string p = ui::fromQt(province->text()), n = ui::fromQt(number->text());
      naf ? members::VALIDANAF(p, n, label) : members::VALIDACCC(p, n, label);
      result->setText(ui::toQt(label));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(province);
    row->addWidget(number);
    row->addWidget(result);
    form->addRow(label, row);
  };
  socialRow("Nº de &afiliación (NAF):", 8, true);
  socialRow("&Código de cuenta de cotización:", 7, false);

  auto* first = new QLineEdit(this);
  auto* last = new QLineEdit(this);
  auto* days = new QSpinBox(this);
  for (QLineEdit* e : {first, last}) e->setInputMask("99-99-9999");
  days->setRange(0, 999999);
  // Any of the three fields can trigger a recount. CALCUFECHAS returns the completed set; empty
  // dates leave their fields as typed. Setting text from code does not emit editingFinished, so
  // the recount does not loop.
  const auto recount = [=] {
    DayCount c{output::CTOD(ui::fromQt(first->text())), output::CTOD(ui::fromQt(last->text())), days->value()};
    c = CALCUFECHAS(c);
    if (!c.first.empty()) first->setText(ui::toQt(output::DTOC(c.first)));
    if (!c.last.empty()) last->setText(ui::toQt(output::DTOC(c.last)));
    days->setValue(c.days);
  };
  for (QLineEdit* e : {first, last}) connect(e, &QLineEdit::editingFinished, this, recount);
  connect(days, &QSpinBox::editingFinished, this, recount);
  form->addRow("&Primera fecha:", first);
  form->addRow("Ú&ltima fecha:", last);
  form->addRow("Nº de &días:", days);
  auto* close = new QPushButton("Salir", this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  form->addRow(close);
}

QString CALCULADOR(QWidget* parent) {
  CalculatorDialog d(parent);
  d.exec();
  // The dialog is still alive after exec, so the entry is read from its calculator before it is
  // destroyed.
  return ui::toQt(d.calculator().entry());
}

double calculadora(QWidget* parent, bool clearFirst) {
  // The machine persists across calls, so the tape survives between openings unless clearFirst is
  // set or the tape is empty.
  static AddingMachine machine;
  if (clearFirst || machine.aRolloCalc().empty()) machine.clearAll();
  AddingMachineDialog d(machine, parent);
  d.exec();
  // nResult is the machine's result when the dialog closes, whether by "Salir" or by another way
  // out.
  return machine.nResult();
}

void CALENDARIO(QWidget* parent, store::Date date, const QString& title) {
  // Shown modally for reference only: the chosen date is not returned.
  CalendarDialog d(date, title, parent);
  d.exec();
}

}  // namespace canalix::config
