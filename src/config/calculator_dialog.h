// The desk tools' screens: the euro and peseta calculator (CALCU) with its
// percentage and other-calculations companions, the adding machine with its
// paper tape (Calculadora) and the perpetual calendar.
#pragma once

#include <QDialog>
#include <map>

#include "config/desk_calculators.h"
#include "config/perpetual_calendar.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QComboBox;
class QSpinBox;
class QPushButton;
class QRadioButton;

namespace canalix::config {

class CalculatorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CalculatorDialog(QWidget* parent = nullptr);
  CalculatorDialog(const CalculatorDialog&) = delete;
  CalculatorDialog& operator=(const CalculatorDialog&) = delete;

  const EuroCalculator& calculator() const { return calc_; }
  QLabel* pesetasDisplay() const { return pesetas_; }
  QLabel* eurosDisplay() const { return euros_; }
  QPushButton* key(const QString& text) const { return keys_.at(text); }
  QRadioButton* pesetasButton() const { return toPesetas_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press(const QString& key);
  void refresh();

  EuroCalculator calc_;
  QLabel* pesetas_ = nullptr;
  QLabel* euros_ = nullptr;
  QRadioButton* toPesetas_ = nullptr;
  QRadioButton* toEuros_ = nullptr;
  std::map<QString, QPushButton*> keys_;
};

class AddingMachineDialog : public QDialog {
  Q_OBJECT

 public:
  AddingMachineDialog(AddingMachine& machine, QWidget* parent = nullptr);
  AddingMachineDialog(const AddingMachineDialog&) = delete;
  AddingMachineDialog& operator=(const AddingMachineDialog&) = delete;

  QLabel* entryDisplay() const { return entry_; }
  QLabel* resultDisplay() const { return result_; }
  QListWidget* tape() const { return tape_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press(const QString& key);
  void refresh();

  AddingMachine& machine_;
  QLabel* entry_ = nullptr;
  QLabel* result_ = nullptr;
  QListWidget* tape_ = nullptr;
};

class CalendarDialog : public QDialog {
  Q_OBJECT

 public:
  CalendarDialog(store::Date date, const QString& title, QWidget* parent = nullptr);
  CalendarDialog(const CalendarDialog&) = delete;
  CalendarDialog& operator=(const CalendarDialog&) = delete;

  store::Date selected() const { return selected_; }
  QLabel* longDate() const { return longDate_; }
  QComboBox* monthList() const { return month_; }
  QSpinBox* yearField() const { return year_; }
  QPushButton* dayButton(int i) const { return days_[i]; }

 private:
  void select(store::Date date);
  void redraw();

  store::Date selected_;
  store::Date today_;
  QLabel* longDate_ = nullptr;
  QComboBox* month_ = nullptr;
  QSpinBox* year_ = nullptr;
  QPushButton* days_[42] = {};
  bool redrawing_ = false;
};

// Other calculations (OTROSCAL): the NIF letter, the check digits of a social
// security affiliation number and of a contribution account, and days
// between two dates.
class OtherCalculationsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OtherCalculationsDialog(QWidget* parent = nullptr);
};

// CALCULADOR: the euro and peseta calculator; returns the text on its display.
QString CALCULADOR(QWidget* parent);
// The adding machine of the run (F9): its tape and result survive between openings.
double calculadora(QWidget* parent, bool clearFirst = false);
// CALENDARIO: the calendar on `date` (today when empty).
void CALENDARIO(QWidget* parent, store::Date date = {}, const QString& title = "Calendario Perpetuo");

}  // namespace canalix::config
