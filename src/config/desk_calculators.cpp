// The desk calculators; see desk_calculators.h.
#include "config/desk_calculators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/number_format.h"
#include "output/picture.h"

namespace canalix::config {
namespace {

constexpr std::string_view kDisplayPicture = "@E 99,999,999,999.99";
constexpr size_t kMaxDigits = 14;  // what a double keeps exactly, with cents

// Any non-finite value becomes 1e300, which overflows the picture. The 20-wide number with 2
// decimals then shows as asterisks.
std::string shown(double v, std::string_view picture) {
  if (!std::isfinite(v)) v = 1e300;  // shows as asterisks
  return output::TRANSFORM(output::Number(v, 20, 2), picture);
}

// Only digits count; sign and point do not. So "-12.34" counts 4 toward kMaxDigits.
size_t digitCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c >= '0' && c <= '9';
  return n;
}

}  // namespace

std::string plainNumber(double v) {
  if (!std::isfinite(v)) return "0";
  // No more decimals than a double carries beside the integer digits.
  const int integerDigits = std::fabs(v) < 1 ? 1 : int(std::log10(std::fabs(v))) + 1;
  const int decimals = std::clamp(15 - integerDigits, 0, 6);
  char text[400];
  // 400 bytes hold "%f" of any finite double, whose integer part has at most 309 digits.
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  while (s.find('.') != std::string::npos && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0000001 prints as "-0.000000" and trims to "-0". It is shown as
  // "0".
  if (s == "-0") s = "0";
  return s;
}

double EuroCalculator::entryValue() const { return output::VAL(entry_).value; }

// Pesetas round to whole units and euros to cents.
double EuroCalculator::rounded(double v) const { return output::ROUND(v, currency_ == kPesetas ? 0 : 2); }

void EuroCalculator::showValue(double v) { entry_ = plainNumber(v); }

void EuroCalculator::digit(char c) {
  // The first key after an operator or '=' starts a fresh entry from "0" with a zero operand.
  if (newEntry_) {
    entry_ = "0";
    operand_ = 0;
    newEntry_ = false;
  }
  // A lone "0" is replaced, so '5' gives "5" while '.' gives "0.". Likewise "-0" followed by '7'
  // gives "-7".
  std::string next = entry_ == "0" && c != '.' ? std::string(1, c) : entry_ + c;
  if (entry_ == "-0" && c != '.') next = std::string("-") + c;
  const size_t point = next.find('.');
  // find returns the first point. If a point was just typed and that first point is not at the
  // end, one was already there, and the key is ignored.
  if (c == '.' && point != next.size() - 1) return;  // a second point
  if (point != std::string::npos) {
    const size_t decimals = next.size() - point - 1;
    // In euros, "12.34" followed by '5' would have 3 decimals and is refused. In pesetas "12." is
    // accepted but no digit may follow the point.
    if (decimals > (currency_ == kPesetas ? 0u : 2u)) return;
  }
  if (digitCount(next) > kMaxDigits) return;
  entry_ = next;
  operand_ = entryValue();
}

double EuroCalculator::apply(char op, double a, double b) const {
  double r = 0;
  switch (op) {
    case '+':
      r = a + b;
      break;
    case '-':
      r = a - b;
      break;
    case '*':
      r = a * b;
      break;
    case '/':
      // Division by zero gives 0, and a quotient is rounded to cents before the final rounding to
      // 6 decimals.
      r = b == 0 ? 0 : output::ROUND(a / b, 2);
      break;
    default:
      // Any other operator, including '=', yields the second operand unchanged.
      r = b;
  }
  // Overflow or NaN becomes 0, so the accumulator always holds a finite number.
  return std::isfinite(r) ? output::ROUND(r, 6) : 0;
}

void EuroCalculator::operation(char op) {
  // Chaining: after 5 + 3, pressing '*' applies the pending '+' and shows 8. Pressing two
  // operators in a row, with no number between them, only replaces the pending one.
  if (pending_ != 0 && pending_ != '=' && !newEntry_) {
    accumulator_ = apply(pending_, accumulator_, operand_);
    showValue(accumulator_);
  } else if (pending_ == 0 || pending_ == '=' ) {
    // With nothing pending, or after '=', the accumulator starts from the entry shown.
    accumulator_ = entryValue();
  }
  pending_ = op;
  newEntry_ = true;
}

void EuroCalculator::equals() {
  if (pending_ == 0) return;
  // Repeating '=': after 5 + 3 = (8), previous_ is '+' and operand_ is 3. The next '=' gives 11
  // and the one after that 14.
  if (pending_ == '=') {
    if (previous_ == 0) return;
    accumulator_ = apply(previous_, accumulator_, operand_);
  } else {
    if (!newEntry_) operand_ = entryValue();
    accumulator_ = apply(pending_, accumulator_, operand_);
    previous_ = pending_;
    pending_ = '=';
  }
  showValue(accumulator_);
  newEntry_ = true;
}

void EuroCalculator::changeSign() {
  if (entry_ == "0") return;
  // Toggles a leading minus on the text itself. "0" is left alone so that "-0" is never produced
  // from it.
  entry_ = entry_.front() == '-' ? entry_.substr(1) : "-" + entry_;
  operand_ = entryValue();
}

void EuroCalculator::clear() {
  entry_ = "0";
  operand_ = accumulator_ = 0;
  pending_ = previous_ = 0;
  newEntry_ = false;
}

void EuroCalculator::backspace() {
  // After a result, backspace does nothing.
  if (newEntry_) return;
  entry_.pop_back();
  // A point left at the end is removed too, so "12.5" becomes "12". An emptied entry, or a lone
  // "-", becomes "0".
  if (!entry_.empty() && entry_.back() == '.') entry_.pop_back();
  if (entry_.empty() || entry_ == "-") entry_ = "0";
  operand_ = entryValue();
}

void EuroCalculator::percentage(int option, double percent) {
  const double e = entryValue();
  // With an entry of 200 and 10 %: option 1 gives 20, option 2 gives 220, and option 3 gives 200 /
  // 1.1 = 181.818…, rounded to 181.82 in euros. Any other option acts as option 1.
  double r = e * percent / 100;
  if (option == 2) r = e * (1 + percent / 100);
  if (option == 3) r = e / (1 + percent / 100);
  showValue(rounded(r));
  operand_ = entryValue();
}

void EuroCalculator::setCurrency(int currency) {
  // Choosing the current currency again returns early, so the values are never converted twice.
  if (currency == currency_) return;
  const double factor = currency == kPesetas ? kPesetasPerEuro : 1 / kPesetasPerEuro;
  currency_ = currency;
  // 10 euros becomes 1663.86, rounded to 1664 pesetas. The accumulator is converted with the same
  // factor and rounding.
  showValue(rounded(entryValue() * factor));
  accumulator_ = rounded(accumulator_ * factor);
  operand_ = entryValue();
}

std::string EuroCalculator::pesetasDisplay() const {
  const double v = entryValue();
  // The conversion here is not rounded. The display picture alone limits it to 2 decimals.
  return shown(currency_ == kPesetas ? v : v * kPesetasPerEuro, kDisplayPicture);
}

std::string EuroCalculator::eurosDisplay() const {
  const double v = entryValue();
  return shown(currency_ == kEuros ? v : v / kPesetasPerEuro, kDisplayPicture);
}

// The adding machine.

double AddingMachine::entryValue() const { return output::VAL(entry_).value; }

void AddingMachine::write(double value, std::string mark) { tape_.push_back({shown(value, kPatronSalida), std::move(mark)}); }

void AddingMachine::showResult() { display_ = shown(result_, kPatronSalida); }

void AddingMachine::startOverIfDone() {
  // After "=", "AP" or "AE", the next digit or CE starts a new sum: the result is reset to 0 and a
  // blank tape line separates the sums.
  if (lastOp_ != "=" && lastOp_ != "AP" && lastOp_ != "AE") return;
  lastOp_.clear();
  result_ = 0;
  tape_.push_back({"", ""});
}

void AddingMachine::digit(char c) {
  startOverIfDone();
  const bool hasPoint = entry_.find('.') != std::string::npos;
  if (c == '.') {
    if (hasPoint) return;
    // A point typed first becomes "0.", and after a lone "-" the entry becomes "-0.".
    entry_ += entry_.empty() || entry_ == "-" ? "0." : ".";
    return;
  }
  // Leading zeros are ignored while the entry is worth zero and has no point. After "0.", zeros
  // are accepted.
  if (c == '0' && entryValue() == 0 && !hasPoint) return;
  if (digitCount(entry_ + c) > kMaxDigits) return;
  entry_ += c;
}

void AddingMachine::addOrSubtract(char op) {
  const double sign = op == '+' ? 1 : -1;
  const double e = entryValue();
  if (e != 0) {
    lastOperand_ = e;
    write(e, std::string(1, op));
    // A zero result takes the entry as it stands, whatever the key, so 5 followed by '-' gives 5.
    // After that the sign applies: 5 + 3 + gives 8.
    result_ = result_ == 0 ? e : result_ + sign * e;
  } else {
    // With no entry, the last operand is added again (5 + + gives 10). After '=', lastOperand_ is
    // 0, so the total is written to the tape and carried unchanged into the next sum.
    write(lastOp_ == "=" ? result_ : lastOperand_, std::string(1, op));
    result_ += sign * lastOperand_;
  }
  lastOp_ = std::string(1, op);
  entry_.clear();
  showResult();
}

void AddingMachine::multiplyOrDivide(char op) {
  const double e = entryValue();
  const std::string mark = op == '*' ? "x" : "/";
  if (e != 0) {
    write(e, mark);
  } else if (result_ != 0) {
    write(result_, mark);
  }
  // A zero result takes the entry. A zero entry leaves the result as it is, which also keeps '/'
  // from dividing by zero. So 6 x 3 x gives 18.
  if (result_ == 0) {
    result_ = e;
  } else if (e != 0) {
    result_ = op == '*' ? result_ * e : result_ / e;
  }
  lastOp_ = std::string(1, op);
  entry_.clear();
  showResult();
}

void AddingMachine::nCalculadigual(double value) {
  if (lastOp_ == "+") result_ += value;
  if (lastOp_ == "-") result_ -= value;
  if (lastOp_ == "*") result_ *= value;
  if (lastOp_ == "/" && value != 0) result_ /= value;
  // An overflow or NaN resets the result to 0.
  if (!std::isfinite(result_)) result_ = 0;
}

void AddingMachine::equals() {
  const double e = entryValue();
  if (e != 0) {
    const bool arithmetic = lastOp_ == "+" || lastOp_ == "-" || lastOp_ == "*" || lastOp_ == "/";
    // After an arithmetic key the entry is written with a blank mark, otherwise with the last
    // key's mark. So 6 x 3 = leaves "6 x", "3" and "18 =" on the tape.
    write(e, arithmetic ? "" : lastOp_);
  }
  nCalculadigual(e);
  write(result_, "=");
  entry_.clear();
  lastOperand_ = 0;
  lastOp_ = "=";
  showResult();
}

void AddingMachine::convert(bool toPesetas) {
  // A typed entry is converted if there is one, otherwise the result.
  const double base = entry_.empty() ? result_ : entryValue();
  if (toPesetas) {
    // 10 euros converts to 1663.86, rounded to 1664 pts. 1000 pts converts to 6.0101…, rounded to
    // 6.01 €.
    result_ = output::ROUND(base * kPesetasPerEuro, 0);
    tape_.push_back({shown(result_, "@E 999,999,999,999      "), "pts"});
    display_ = shown(result_, "@E 999,999,999,999 pts");
    lastOp_ = "AP";
  } else {
    result_ = output::ROUND(base / kPesetasPerEuro, 2);
    tape_.push_back({shown(result_, "@E 999,999,999,999.99 "), " €"});
    display_ = shown(result_, "@E 999,999,999,999.99 €");
    lastOp_ = "AE";
  }
  entry_.clear();
}

void AddingMachine::clearAll() {
  // The tape restarts with a single "C" line, and "R" becomes the last operation.
  tape_.assign(1, {"", "C"});
  result_ = 0;
  entry_.clear();
  lastOperand_ = 0;
  lastOp_ = "R";
  display_ = "0";
}

void AddingMachine::press(std::string_view key) {
  // Each key returns after its handler runs. Keys not listed are ignored.
  if (key.size() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '.')) return digit(key[0]);
  if (key == "+" || key == "-") return addOrSubtract(key[0]);
  if (key == "x" || key == "*") return multiplyOrDivide('*');
  if (key == "/") return multiplyOrDivide('/');
  if (key == "=") return equals();
  if (key == "R") return clearAll();
  if (key == "AP") return convert(true);
  if (key == "AE") return convert(false);
  if (key == "S") {
    // "S" changes only the sign of the typed entry. An empty entry is left as it is.
    if (!entry_.empty()) entry_ = entry_.front() == '-' ? entry_.substr(1) : "-" + entry_;
    return;
  }
  if (key == "CE") {
    // After a finished sum, CE first starts a new one, then deletes the last typed character if
    // there is one.
    startOverIfDone();
    if (!entry_.empty()) entry_.pop_back();
  }
}

}  // namespace canalix::config
