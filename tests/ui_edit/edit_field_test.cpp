// The picture edit field as a user meets it: typed into with QTest in a real
// window, left with Tab, Enter or the mouse.
#include "ui/qt/edit_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "common/key_typing.h"
#include "members/bank_codes.h"
#include "output/date_format.h"
#include "ui/scripted_port.h"

namespace canalix::ui {
namespace {

using canalix::testing::typeKeys;

// Gives the text the field shows as a std::string, for comparing with the expected strings; the
// picture's literals, such as the dashes of the account template, are part of it.
std::string shown(const EditField* f) { return f->text().toStdString(); }

// A window of three edit fields and a button, active, the focus in `first`.
struct Form {
  // The three fields and the button are created with this window as their parent, so they live and
  // die with it; the raw pointers below need no deleting.
  QWidget window;
  EditField* first;
  EditField* second;
  EditField* third;
  QPushButton* button;

  // The second and third fields are bound to ten blanks with no picture, so a Tab from the first
  // has somewhere to land. The test of a non-editable field relies on those ten blanks as the
  // value that refused typing leaves unchanged.
  Form() {
    auto* layout = new QVBoxLayout(&window);
    first = new EditField(&window);
    second = new EditField(&window);
    third = new EditField(&window);
    button = new QPushButton("Aceptar", &window);
    // The fields are created first, second, third and then the button, and Qt's default Tab order
    // follows that, which is the order leave() moves through.
    for (QWidget* w : std::initializer_list<QWidget*>{first, second, third, button}) layout->addWidget(w);
    second->bindText("          ");
    third->bindText("          ");
  }

  // The window must be shown and active before QTest's key events reach it. Focus is given with
  // the Tab reason, as a user arriving by Tab; the cases show that this makes typing replace the
  // value already there.
  void open() {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::TabFocusReason);
  }

  // Always types into the first field, whatever holds the focus, so the tests where a refused
  // value keeps the focus go on typing into the same field.
  void type(const char* utf8) { typeKeys(first, utf8); }
  // Tabs from whichever widget holds the focus, then runs pending events so the focus change and
  // any check have finished before the test asserts on them.
  void leave() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
  }
};

// Value is the bytes the field stores (ñ as 0xF1), while typed and shownAfter are the UTF-8 that
// is typed and displayed.
struct TextCase {
  const char* picture;
  std::string initial;
  const char* typed;  // UTF-8, as the keyboard sends it
  std::string value;  // Windows-1252
  const char* shownAfter;
};

// Traced through the account case "21a00-4": the a and the dash are refused, 2100 fills the first
// group, the literal dash is skipped, and 4 starts the second group, giving the value "21004" plus
// fifteen blanks.
TEST(EditFieldText, TypingFollowsTheTemplate) {
  const std::vector<TextCase> cases = {
      {"@!", std::string(10, ' '), "ruiz", "RUIZ      ", "RUIZ      "},
      {"@!", std::string(10, ' '), "muñoz", "MU\xF1OZ     ", "MUñOZ     "},  // only a to z change
      {"@!", "GONZALEZ  ", "PEREZ", "PEREZ     ", "PEREZ     "},  // entered by Tab: typing replaces
      {"!!!", "   ", "ab1", "AB1", "AB1"},
      {"!!!", "   ", "ab12", "AB1", "AB1"},  // no position left for the 2
      {"@R 9999-9999-99-9999999999", std::string(20, ' '), "21000418450200051332", "21000418450200051332",
       "2100-0418-45-0200051332"},
      {"@R 9999-9999-99-9999999999", std::string(20, ' '), "21a00-4", "21004" + std::string(15, ' '),
       "2100-4   -  -          "},  // letters and dashes refused; the literals are skipped
      {"99999999999999999999", std::string(20, ' '), "2100 x0418", "21000418" + std::string(12, ' '),
       "21000418            "},
      {"AAA", "   ", "a1b", "ab ", "ab "},
      {"NNN", "   ", "a-1", "a1 ", "a1 "},
      {"##", "  ", "-5", "-5", "-5"},
      {"", "     ", "a-Z9ñ", "a-Z9\xF1", "a-Z9ñ"},
  };
  // Each case builds a fresh Form, so no focus, selection or value carries over from the previous
  // one.
  for (const TextCase& c : cases) {
    Form form;
    form.first->bindText(c.initial, c.picture);
    form.open();
    form.type(c.typed);
    // The value is read while the field still holds the focus. The shown text is read only after
    // leaving, when the field has passed the focus to the second field.
    EXPECT_EQ(form.first->textValue(), c.value) << c.picture << " " << c.typed;
    form.leave();
    EXPECT_TRUE(form.second->hasFocus());
    EXPECT_EQ(shown(form.first), c.shownAfter) << c.picture << " " << c.typed;
  }
}

// Traced: End stops after GARCIA, not after its padding, so Backspace takes the A. Home and Delete
// remove the G and close up. In insert mode the g goes in upper case at the start, and the value
// keeps its ten positions. Insert again returns to overwrite, and the x replaces the R.
TEST(EditFieldText, BackspaceDeleteInsertAndCursorKeys) {
  Form form;
  form.first->bindText("GARCIA    ", "@!");
  form.open();
  QTest::keyClick(form.first, Qt::Key_End);  // after the last letter
  QTest::keyClick(form.first, Qt::Key_Backspace);
  EXPECT_EQ(form.first->textValue(), "GARCI     ");
  QTest::keyClick(form.first, Qt::Key_Home);
  QTest::keyClick(form.first, Qt::Key_Delete);  // the rest closes up
  EXPECT_EQ(form.first->textValue(), "ARCI      ");
  QTest::keyClick(form.first, Qt::Key_Insert);
  form.type("g");
  EXPECT_EQ(form.first->textValue(), "GARCI     ");
  QTest::keyClick(form.first, Qt::Key_Insert);
  QTest::keyClick(form.first, Qt::Key_Right);
  form.type("x");  // overwrite again
  EXPECT_EQ(form.first->textValue(), "GAXCI     ");
}

// Where a user clicks into a field before typing.
enum class Click { kRightEnd, kMiddleOfField, kBeforeThird };

struct ClickCase {
  const char* why;
  const char* picture;
  std::string initial;
  Click click;
  const char* typed;
  std::string value;
};

// The caret goes where the user clicked, but never into the blanks that pad
// the value: free text gains no blank the user did not type, and templates
// keep their positions.
TEST(EditFieldText, AClickNeverPutsTheCaretPastWhatWasTyped) {
  // Before the third character of 600123456 the typed 9 overwrites the 0 there, giving 609123456.
  // A click at the right end of a blank field starts typing at position zero.
  const std::vector<ClickCase> cases = {
      {"blank field, click at its right end", "", std::string(15, ' '), Click::kRightEnd, "600123456",
       "600123456      "},
      {"blank field, click in its middle", "", std::string(30, ' '), Click::kMiddleOfField, "juan@example.com",
       "juan@example.com" + std::string(14, ' ')},
      {"upper case, click at the right end", "@!", std::string(10, ' '), Click::kRightEnd, "clave2",
       "CLAVE2    "},
      {"after the text of a filled field", "", "C/ Mayor, 1" + std::string(19, ' '), Click::kRightEnd, "2",
       "C/ Mayor, 12" + std::string(18, ' ')},
      {"in the middle of a filled field", "", "600123456      ", Click::kBeforeThird, "9",
       "609123456      "},
      {"an account template fills from its start", "@R 9999-9999-99-9999999999", std::string(20, ' '),
       Click::kRightEnd, "2100", "2100" + std::string(16, ' ')},
      {"digits only", "99999", "     ", Click::kMiddleOfField, "50001", "50001"},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.why);
    Form form;
    form.first->bindText(c.initial, c.picture);
    form.open();
    // The focus is moved away first, so the click itself is what brings it into the field, as it
    // does for a user with the mouse.
    form.second->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    switch (c.click) {
      case Click::kRightEnd:
        canalix::testing::clickRightEnd(form.first);
        break;
      case Click::kMiddleOfField:
        QTest::mouseClick(form.first, Qt::LeftButton, Qt::NoModifier, form.first->rect().center());
        break;
      case Click::kBeforeThird:
        canalix::testing::clickBefore(form.first, 2);
        break;
    }
    // Without this, the typing would go to a field without the focus, and the case would test
    // nothing.
    ASSERT_TRUE(form.first->hasFocus());
    form.type(c.typed);
    EXPECT_EQ(form.first->textValue(), c.value);
    form.leave();
    // Leaving adds and trims nothing: the value after the Tab equals the value typed.
    EXPECT_EQ(form.first->textValue(), c.value);
  }
}

// A click at the end of an empty date still starts the digits at the day, so 01022026 reads back
// as 1 February 2026.
TEST(EditFieldText, ADateClickedAtItsEndIsTypedFromItsStart) {
  Form form;
  form.first->bindDate(store::Date());
  form.open();
  form.second->setFocus(Qt::TabFocusReason);
  canalix::testing::clickRightEnd(form.first);
  form.type("01022026");
  EXPECT_EQ(output::DTOC(form.first->dateValue()), "01-02-2026");
}

// A password shows one dot for each character typed, wherever it was clicked.
TEST(EditFieldText, APasswordShowsADotACharacter) {
  // The value keeps its ten positions, but only the six typed characters are echoed, before and
  // after leaving.
  Form form;
  form.first->bindText(std::string(10, ' '), "@!");
  form.first->setEchoMode(QLineEdit::Password);
  form.open();
  form.second->setFocus(Qt::TabFocusReason);
  canalix::testing::clickRightEnd(form.first);
  form.type("clave2");
  EXPECT_EQ(form.first->textValue(), "CLAVE2    ");
  EXPECT_EQ(form.first->displayText().size(), 6);
  form.leave();
  EXPECT_EQ(form.first->displayText().size(), 6) << "nor after it is left";
}

// Four Rights pass 2100 and skip the dash, landing on the first digit of the second group, where
// the 9 overwrites a 0. Backspace there leaves a blank in that position instead of closing up, so
// every later digit keeps its place.
TEST(EditFieldText, TemplateWithLiteralsKeepsPositions) {
  Form form;
  form.first->bindText("21000418450200051332", "@R 9999-9999-99-9999999999");
  form.open();
  EXPECT_EQ(shown(form.first), "2100-0418-45-0200051332");
  QTest::keyClick(form.first, Qt::Key_Home);
  for (int i = 0; i < 4; ++i) QTest::keyClick(form.first, Qt::Key_Right);  // over the dash to the branch
  form.type("9");
  EXPECT_EQ(form.first->textValue(), "21009418450200051332");
  QTest::keyClick(form.first, Qt::Key_Backspace);
  EXPECT_EQ(form.first->textValue(), "2100 418450200051332");
}

struct NumberCase {
  const char* picture;
  double initial;
  const char* typed;
  double value;
  const char* shownAfter;
};

// Traced for 999.99: a minus sign takes one of the three integer positions, so "-999" keeps -99
// and "999-" refuses the sign. With 99 there are no decimals, so the point is dropped and "1.5"
// becomes 15. With @E the display swaps the separators, so 1234.5 shows as 1.234,50.
TEST(EditFieldNumber, TypingRefusesWhatWouldNotFit) {
  const std::vector<NumberCase> cases = {
      {"@E 999,999.99", 0, "1234,5", 1234.5, "1.234,50"},
      {"@E 999,999.99", 77, "1234.5", 1234.5, "1.234,50"},  // entering selects: typing replaces
      {"@E 999,999.99", 0, "-1234,5", -1234.5, "-1.234,50"},
      {"999.99", 12.5, "9999", 999, "999.00"},  // a fourth integer digit does not fit
      {"999.99", 0, "99-", -99, "-99.00"},
      {"999.99", 0, "999-", 999, "999.00"},  // the sign does not fit three digits
      {"999.99", 0, "-999", -99, "-99.00"},  // nor a third digit after the sign
      {"999.99", 0, "1.234", 1.23, "1.23"},  // nor a third decimal
      {"999.99", 0, "1,5", 1.5, "1.50"},     // "," is a decimal point too
      {"999.99", 0, ".5", 0.5, "0.50"},
      {"999.99", 0, "12a+", 12, "12.00"},
      {"99", 0, "1.5", 15, "15"},  // no decimals to move to
      {"@E 99,999,999.99", 5, "-1234567,8", -1234567.8, "-1.234.567,80"},
      {"@E 99,999,999.99", 0, "12345678-", 12345678, "12.345.678,00"},
      {"@EZ 999,999.99", 5, "0", 0, ""},  // zero shows as blanks when not edited
      {"99999999", 3, "00012", 12, "12"},
  };
  for (const NumberCase& c : cases) {
    Form form;
    form.first->bindNumber(output::Number(c.initial), c.picture);
    form.open();
    form.type(c.typed);
    // The amount is compared as a double; the shown text checks the picture's layout separately.
    EXPECT_DOUBLE_EQ(form.first->numberValue().value, c.value) << c.picture << " " << c.typed;
    form.leave();
    EXPECT_EQ(shown(form.first), c.shownAfter) << c.picture << " " << c.typed;
  }
}

// The field is bound with width 9 and 2 decimals. The width is checked after the edits to show
// that editing changes only the amount.
TEST(EditFieldNumber, ShownWhileEditedAndBackspace) {
  Form form;
  form.first->bindNumber(output::fieldNumber(1234.5, 9, 2), "@EZ 999,999.99");
  form.open();
  EXPECT_EQ(shown(form.first), "1.234,50");
  QTest::keyClick(form.first, Qt::Key_End);  // keep the value, go on at its end
  QTest::keyClick(form.first, Qt::Key_Backspace);
  EXPECT_DOUBLE_EQ(form.first->numberValue().value, 1234);
  QTest::keyClick(form.first, Qt::Key_Backspace);  // out of the decimals
  QTest::keyClick(form.first, Qt::Key_Backspace);
  EXPECT_DOUBLE_EQ(form.first->numberValue().value, 123);
  EXPECT_EQ(form.first->numberValue().width, 9);  // the field's attributes stay
  // Delete clears what follows the caret, and the lone minus leaves a zero amount. Once the field
  // is left, the Z of the picture shows that zero as blanks.
  QTest::keyClick(form.first, Qt::Key_Delete);
  form.type("-");
  EXPECT_EQ(shown(form.first), "-0,00");  // the sign shows before any digit
  form.leave();
  EXPECT_EQ(shown(form.first), "");
}

struct DateCase {
  store::Date initial;
  const char* typed;
  store::Date value;
  const char* shownAfter;
};

// Non-digits are dropped, so "09x12.2026" fills the same day, month and year positions as
// "09122026".
TEST(EditFieldDate, DigitsInTheDateFormat) {
  const std::vector<DateCase> cases = {
      {{}, "09122026", store::makeDate(2026, 12, 9), "09-12-2026"},
      {{}, "09x12.2026", store::makeDate(2026, 12, 9), "09-12-2026"},  // only digits are taken
      {store::makeDate(2014, 1, 1), "05032014", store::makeDate(2014, 3, 5), "05-03-2014"},
      {{}, "010134", store::makeDate(2034, 1, 1), "01-01-2034"},  // a short year: the epoch
  };
  for (const DateCase& c : cases) {
    Form form;
    form.first->bindDate(c.initial);
    form.open();
    form.type(c.typed);
    EXPECT_EQ(form.first->dateValue(), c.value) << c.typed;
    form.leave();
    EXPECT_TRUE(form.second->hasFocus());
    EXPECT_EQ(shown(form.first), c.shownAfter) << c.typed;
  }
}

// An impossible day holds the focus and keeps its text so the user can correct it. Focus
// re-entered by Tab selects the whole value, so a single Delete empties it, and an empty field is
// accepted as the empty date.
TEST(EditFieldDate, AnImpossibleDateKeepsTheFocus) {
  Form form;
  form.first->bindDate(store::makeDate(2014, 1, 1));
  form.open();
  form.type("31022014");
  form.leave();
  EXPECT_TRUE(form.first->hasFocus());
  EXPECT_EQ(shown(form.first), "31-02-2014");  // what was typed stays to be mended
  form.type("28022014");
  form.leave();
  EXPECT_TRUE(form.second->hasFocus());
  EXPECT_EQ(form.first->dateValue(), store::makeDate(2014, 2, 28));
  // Emptied completely, the field holds the empty date.
  form.first->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.first, Qt::Key_Delete);
  form.leave();
  EXPECT_TRUE(form.second->hasFocus());
  EXPECT_TRUE(form.first->dateValue().empty());
}

// Binding again drops the half-typed "31-02". checkAll then finds nothing to refuse, and the
// template shows blank again. New typing starts at the day, with the x refused.
TEST(EditFieldDate, BindingAgainForgetsWhatWasTyped) {
  Form form;
  form.first->bindDate({});
  form.open();
  form.type("3102");
  form.first->bindDate({});  // the screen shows another record
  EXPECT_TRUE(EditField::checkAll(&form.window));
  EXPECT_EQ(shown(form.first), "  -  -    ");
  form.type("1x2");  // still typed through the template
  EXPECT_EQ(shown(form.first), "12-  -    ");
}

// A bank account field checked as the member dialog checks it.
struct AccountForm : Form {
  ScriptedPort port;
  int secondChecks = 0;

  AccountForm() {
    first->bindText(std::string(20, ' '), "@R 9999-9999-99-9999999999");
    first->setCheck([this](EditField& f) { return members::VALIDACUENTA(f.textValue(), 2, port); });
    second->setCheck([this](EditField&) {
      ++secondChecks;
      return false;
    });
  }
};

// This value differs from the accepted one in one digit, so VALIDACUENTA refuses it. Running the
// events again shows the refusal produces exactly one message, not a second one as the focus
// settles.
TEST(EditFieldCheck, ARefusedValueKeepsTheFocusAndShowsOneMessage) {
  AccountForm form;
  form.open();
  form.type("21000418460200051332");
  form.leave();
  EXPECT_TRUE(form.first->hasFocus());
  ASSERT_EQ(form.port.calls().size(), 1u);
  EXPECT_EQ(form.port.calls()[0].title, "¡¡¡ Atención !!!");
  EXPECT_EQ(form.port.calls()[0].text, "El número de cuenta bancaria es incorrecto");
  EXPECT_EQ(form.secondChecks, 0);  // the field the focus passed through is not checked
  QApplication::processEvents();
  EXPECT_EQ(form.port.calls().size(), 1u);

  form.type("21000418450200051332");  // back in the field, the whole value is selected
  form.leave();
  EXPECT_TRUE(form.second->hasFocus());
  EXPECT_EQ(form.port.calls().size(), 1u);
  EXPECT_EQ(form.first->textValue(), "21000418450200051332");
}

// A mouse click on another field and a Return both run the check. Each refusal adds one message
// and keeps the focus, and the second field is never checked.
TEST(EditFieldCheck, LeavingWithTheMouseOrEnterIsCheckedToo) {
  AccountForm form;
  form.open();
  form.type("2100");
  QTest::mouseClick(form.third, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(form.first->hasFocus());
  ASSERT_EQ(form.port.calls().size(), 1u);
  EXPECT_EQ(form.port.calls()[0].text, "El número de cuenta bancaria debe tener 20 dígitos");

  QTest::keyClick(form.first, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(form.first->hasFocus());
  EXPECT_EQ(form.port.calls().size(), 2u);
  EXPECT_EQ(form.secondChecks, 0);
}

// The first field holds a value that passes without a message. checkAll then reaches the second
// field, whose check refuses; the focus moves there and the result is false. The port stays empty
// because that check never calls it.
TEST(EditFieldCheck, CheckAllStopsAtTheFirstRefusal) {
  AccountForm form;
  form.first->bindText("21000418450200051332", "@R 9999-9999-99-9999999999");
  form.open();
  form.button->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(EditField::checkAll(&form.window));
  EXPECT_EQ(form.secondChecks, 1);
  EXPECT_TRUE(form.second->hasFocus());
  EXPECT_TRUE(form.port.calls().empty());
}

// A dialog with one checked field and a default button, as screens build them.
struct AccountDialog {
  QDialog dialog;
  EditField* field;
  ScriptedPort port;

  AccountDialog() {
    auto* layout = new QVBoxLayout(&dialog);
    field = new EditField(&dialog);
    auto* ok = new QPushButton("Aceptar", &dialog);
    ok->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(ok);
    field->bindText(std::string(20, ' '), "99999999999999999999");
    field->setCheck([this](EditField& f) { return members::VALIDACUENTA(f.textValue(), 2, port); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this] {
      if (EditField::checkAll(&dialog)) dialog.accept();
    });
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus(Qt::TabFocusReason);
  }
};

// Return on a refused value stops at the field: one message, and the dialog stays open. After a
// valid value, the same Return reaches the default button, checkAll passes, and the dialog is
// accepted with no new message.
TEST(EditFieldDialog, EnterReachesTheDefaultButtonOnlyWhenAccepted) {
  AccountDialog d;
  typeKeys(d.field, "21000418460200051332");
  QTest::keyClick(d.field, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(d.dialog.isVisible());
  EXPECT_EQ(d.port.calls().size(), 1u);
  typeKeys(d.field, "21000418450200051332");
  QTest::keyClick(d.field, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(d.port.calls().size(), 1u);
}

// "123" would fail the check, yet Escape rejects the dialog with no message, so closing this way
// runs no check.
TEST(EditFieldDialog, EscapeClosesWithoutChecking) {
  AccountDialog d;
  typeKeys(d.field, "123");
  QTest::keyClick(d.field, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(d.dialog.isVisible());
  EXPECT_TRUE(d.port.calls().empty());
}

// While the condition is false, the second field is read-only and Tab passes over it to the third;
// typed keys leave its ten blanks. refresh() is called after the flag changes, and only then does
// Tab stop on it and take typing.
TEST(EditFieldCondition, ANonEditableFieldIsSkipped) {
  Form form;
  bool editable = false;
  form.first->bindText("     ", "@!");
  form.second->setEditableWhen([&] { return editable; });
  form.open();
  form.leave();
  EXPECT_TRUE(form.third->hasFocus());
  EXPECT_TRUE(form.second->isReadOnly());
  form.second->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(form.second, "abc");
  EXPECT_EQ(form.second->textValue(), std::string(10, ' '));

  editable = true;
  form.second->refresh();
  form.first->setFocus(Qt::TabFocusReason);
  form.leave();
  EXPECT_TRUE(form.second->hasFocus());
  QTest::keyClicks(form.second, "abc");
  EXPECT_EQ(form.second->textValue(), "abc       ");
}

// Each accepted keystroke emits valueChanged once, so "12" counts two, and leaving adds none.
TEST(EditFieldSignals, ValueChangedOnTyping) {
  Form form;
  form.first->bindNumber(output::Number(0), "999");
  int changes = 0;
  QObject::connect(form.first, &EditField::valueChanged, [&] { ++changes; });
  form.open();
  form.type("12");
  EXPECT_EQ(changes, 2);
  form.leave();
  EXPECT_EQ(changes, 2);  // leaving without typing changes nothing
}

}  // namespace
}  // namespace canalix::ui
