// The desk calculators: the euro and peseta calculator (CALCULADOR) and the
// adding machine with its paper tape (TCalc). Both keep their values as
// numbers; the displays are texts made from them, so an overflow shown as
// asterisks never becomes a value that the next key has to read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace canalix::config {

inline constexpr double kPesetasPerEuro = 166.386;
inline constexpr int kPesetas = 1;
inline constexpr int kEuros = 2;

class EuroCalculator {
 public:
  // '0'..'9' or '.': appended while euros keep at most 2 decimals and
  // pesetas none (a trailing point is kept); a new entry starts from "0".
  void digit(char c);
  // '+', '-', '*', '/': applies the pending operation, then waits for the next number.
  void operation(char op);
  // '=': the pending operation, or the previous one again after '='.
  void equals();
  void changeSign();
  void clear();
  void backspace();
  // Option 1: p % of the entry; 2: the entry plus p %; 3: the entry less the p % it carries.
  void percentage(int option, double percent);
  // kPesetas or kEuros: entry and accumulator converted and rounded.
  void setCurrency(int currency);

  int currency() const { return currency_; }
  const std::string& entry() const { return entry_; }  // as typed or computed
  double entryValue() const;
  double accumulator() const { return accumulator_; }
  // The entry in each currency with "@E 99,999,999,999.99": asterisks when it
  // does not fit, while the value itself is kept.
  std::string pesetasDisplay() const;
  std::string eurosDisplay() const;

 private:
  double apply(char op, double a, double b) const;
  void showValue(double v);
  double rounded(double v) const;

  std::string entry_ = "0";
  double operand_ = 0;
  double accumulator_ = 0;
  char pending_ = 0;
  char previous_ = 0;
  bool newEntry_ = false;
  int currency_ = kEuros;
};

// The text of a number without width, as the calculator shows it typed: no
// trailing zeros after the point, at most six decimals.
std::string plainNumber(double v);

struct TapeLine {
  std::string value;  // formatted
  std::string mark;   // "+", "-", "x", "/", "=", "pts", " €", "C" or blank
};

// TCalc: one adding machine for the whole run.
class AddingMachine {
 public:
  // Digits '0'..'9', '.', and the keys "+", "-", "x", "/", "=", "R", "CE",
  // "S" (sign), "AP" (euros to pesetas), "AE" (pesetas to euros).
  void press(std::string_view key);
  void clearAll();  // "R"
  double nResult() const { return result_; }
  const std::vector<TapeLine>& aRolloCalc() const { return tape_; }
  const std::string& cUltimaop() const { return lastOp_; }
  std::string entryText() const { return entry_; }
  // The result display: "@E 999,999,999,999.99 ", or in pesetas after "AP".
  std::string display() const { return display_; }
  // Applies the last operation with `value`.
  void nCalculadigual(double value);

 private:
  void digit(char c);
  void addOrSubtract(char op);
  void multiplyOrDivide(char op);
  void equals();
  void convert(bool toPesetas);
  void startOverIfDone();
  double entryValue() const;
  void write(double value, std::string mark);
  void showResult();

  double result_ = 0;
  std::vector<TapeLine> tape_;
  std::string lastOp_;
  std::string entry_;
  double lastOperand_ = 0;
  std::string display_ = "0";
};

// The result picture of the adding machine.
inline constexpr std::string_view kPatronSalida = "@E 999,999,999,999.99 ";

}  // namespace canalix::config
