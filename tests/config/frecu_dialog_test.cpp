// The configuration dialog as the user meets it: opened from the main
// window, typed into with QTest, its radio buttons and boxes clicked, and the
// record read from disk afterwards as another copy of the program reads it.
#include "config/frecu_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/lock_refusal.h"
#include "common/screenshot.h"
#include "common/table_reader.h"
#include "config_fixture.h"
#include "output/text_format.h"
#include "shell/main_window.h"
#include "shell/session.h"
#include "store/table_orders.h"
#include "ui/qt/edit_field.h"
#include "ui/record_lock_idiom.h"
#include "ui/scripted_port.h"

namespace canalix::config {
namespace {

// Pads with blanks to `width`, the way text fields are stored on disk; callers pass text no longer
// than `width`.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

using canalix::testing::control;

// Opens the configuration dialog on the ConfigDir data and drives it through its tabs. All dialog
// messages go to one scripted port that the tests inspect.
class FrecuDialogTest : public testing::ConfigDir {
 protected:
  // Each call builds a fresh dialog shown as the active window, so key events reach it; the caller
  // owns it.
  std::unique_ptr<FrecuDialog> open() {
    auto d = std::make_unique<FrecuDialog>(port, *ws);
    canalix::testing::showActive(*d);
    return d;
  }

  static ui::EditField* field(QWidget& d, const char* name) { return control<ui::EditField>(d, name); }

  // Clicks the tab of the page that holds `name`.
  static void showPageOf(FrecuDialog& d, const char* name) {
    auto* tabs = control<QTabWidget>(d, "frecuPages");
    // Pages in the field table count from 1 and tabs from 0, so page 1 is tab 0.
    const int index = findFrecuField(name)->page - 1;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }

  // Enters the field with Tab's focus (its value selected), types, leaves with Tab.
  static void typeInto(FrecuDialog& d, const char* name, const char* utf8) {
    showPageOf(d, name);
    canalix::testing::typeIntoField(field(d, name), utf8);
  }

  // Clicks the button `name`, first the tab of its page when it is on one.
  static void click(QWidget& d, const char* name) {
    // Buttons on no page, such as Aceptar and Cancelar, cause no tab click; the others first bring
    // their own page forward, since a button on a hidden page cannot be clicked.
    auto* b = control<QAbstractButton>(d, name);
    auto* tabs = control<QTabWidget>(d, "frecuPages");
    for (int i = 0; i < tabs->count(); ++i) {
      if (i != tabs->currentIndex() && tabs->widget(i)->isAncestorOf(b))
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    }
    ASSERT_TRUE(b->isVisible()) << name;
    // The click lands 6 pixels from the left edge at mid-height, not at the centre of a possibly
    // wide button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }

  // Reads the whole record file as raw bytes, so comparing two reads shows whether anything was
  // written.
  std::string recordBytes() const {
    std::ifstream in(dir / "FRECU2.DBF", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ui::ScriptedPort port;
};

TEST_F(FrecuDialogTest, AceptarWritesWhatWasTypedAndChosen) {
  auto d = open();
  EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Datos más frecuentes y de configuración"));
  typeInto(*d, "Cpostal", "18690");
  // Stored as "ALMU\xF1\xE9CAR" in Latin-1: ñ and é stay lower-case.
  typeInto(*d, "Localidad", "almuñécar");  // only a to z are upper-cased
  typeInto(*d, "CoNombre", "COMUNIDAD DEL CANAL ALTO");
  typeInto(*d, "CoCuen1", "21000418450200051332");
  click(*d, "Contador2");
  click(*d, "CoAB2");
  typeInto(*d, "Meses", "3");
  typeInto(*d, "Mantenim", "12.5");
  typeInto(*d, "HastaxmB", "20");
  click(*d, "AutoVoto");
  typeInto(*d, "Equim2", "1000");
  click(*d, "frecuAccept");

  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(d->saved());
  // A clean save raises no message at all.
  EXPECT_EQ(port.calls().size(), 0u) << port.dump();
  EXPECT_EQ(textOnDisk("Cpostal"), "18690");
  // Nine Latin-1 bytes padded with 11 blanks to the field's 20.
  EXPECT_EQ(textOnDisk("Localidad"), padded("ALMU\xF1\xE9"
                                            "CAR",
                                            20));
  EXPECT_EQ(textOnDisk("CoNombre"), padded("COMUNIDAD DEL CANAL ALTO", 45));
  EXPECT_EQ(textOnDisk("CoCuen1"), "21000418450200051332");
  EXPECT_EQ(numberOnDisk("Contador"), 2);
  EXPECT_EQ(numberOnDisk("CoAB"), 2);
  EXPECT_EQ(numberOnDisk("Meses"), 3);
  EXPECT_EQ(numberOnDisk("Mantenim"), 12.5);
  EXPECT_EQ(numberOnDisk("HastaxmB"), 20);
  EXPECT_TRUE(logicalOnDisk("AutoVoto"));
  EXPECT_EQ(numberOnDisk("Equim2"), 1000);
}

// The community's texts clicked with the mouse as a new user does: at the
// blank end of an empty field, after the text of a filled one. The record
// keeps exactly what was typed, without leading blanks or holes.
TEST_F(FrecuDialogTest, ClickedFieldsStoreExactlyWhatWasTyped) {
  auto d = open();
  showPageOf(*d, "CoTele");
  for (const char* name : {"CoTele", "CoMail", "CoDomi"}) {
    field(*d, name)->setFocus(Qt::TabFocusReason);
    // Tab focus selects the whole value, so Delete empties it.
    QTest::keyClick(field(*d, name), Qt::Key_Delete);  // blank, as in a new community
  }
  const struct {
    const char* name;
    const char* typed;
  } typing[] = {{"CoTele", "958123456"}, {"CoMail", "regantes@example.com"}, {"CoDomi", "C/ Mayor, 1"}};
  for (const auto& t : typing) {
    // The click lands in the middle of a blank field; the stored text must still start at its
    // first character.
    QTest::mouseClick(field(*d, t.name), Qt::LeftButton, Qt::NoModifier, field(*d, t.name)->rect().center());
    canalix::testing::typeKeys(field(*d, t.name), t.typed);
  }
  // Clicking at the right end of the filled field appends the 0 after "1".
  canalix::testing::clickRightEnd(field(*d, "CoDomi"));
  canalix::testing::typeKeys(field(*d, "CoDomi"), "0");
  click(*d, "frecuAccept");
  ASSERT_TRUE(d->saved()) << port.dump();
  // RTRIM drops the padding the record adds.
  EXPECT_EQ(output::RTRIM(textOnDisk("CoTele")), "958123456");
  EXPECT_EQ(output::RTRIM(textOnDisk("CoMail")), "regantes@example.com");
  EXPECT_EQ(output::RTRIM(textOnDisk("CoDomi")), "C/ Mayor, 10");
}

// Choosing the second surcharge option while its percentage stays 0 is saved as option 0, no
// surcharge.
TEST_F(FrecuDialogTest, TheSurchargeChosenWithoutItsPercentagesIsSavedAsNone) {
  auto d = open();
  click(*d, "SinRConR2");  // PorRe1 left at 0
  click(*d, "frecuAccept");
  EXPECT_EQ(numberOnDisk("SinRConR"), 0);
  EXPECT_EQ(numberOnDisk("PorRe1"), 0);
}

TEST_F(FrecuDialogTest, CancelarWritesNothing) {
  const std::string before = recordBytes();
  auto d = open();
  typeInto(*d, "CoNombre", "OTRA COMUNIDAD");
  click(*d, "Contador2");
  click(*d, "frecuCancel");
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->saved());
  EXPECT_EQ(recordBytes(), before);
}

TEST_F(FrecuDialogTest, ARefusedValueKeepsTheFocusAndAceptarSavesNothing) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;  // empty: refused without a message
  };
  // A 19-digit account gets the length message; 20 digits with wrong check digits get the other
  // one; months 13 and 0 are refused without a message.
  const std::vector<Case> cases = {
      {"CoCuen2", "2100041845020005133", "El número de cuenta bancaria debe tener 20 dígitos"},
      {"CoCuen3", "21000418460200051332", "El número de cuenta bancaria es incorrecto"},
      {"Meses", "13", ""},
      {"Meses", "0", ""},
  };
  const std::string before = recordBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // The port is cleared per case, so each case counts only its own messages.
    port.clear();
    auto d = open();
    typeInto(*d, c.field, c.typed);
    // Focus stays in the refused field after the Tab that tried to leave it.
    EXPECT_TRUE(field(*d, c.field)->hasFocus());
    if (*c.message) {
      ASSERT_EQ(port.calls().size(), 1u) << port.dump();
      EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
      EXPECT_EQ(port.calls()[0].text, c.message);
    } else {
      EXPECT_TRUE(port.calls().empty()) << port.dump();
    }
    // Aceptar checks it again: the dialog stays, nothing is written.
    click(*d, "frecuAccept");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(field(*d, c.field)->hasFocus());
    EXPECT_EQ(recordBytes(), before);
    click(*d, "frecuCancel");
  }
}

// `enabled` is checked on every control; `editable` is checked only on edit fields, where false
// means read-only.
TEST_F(FrecuDialogTest, EnablingFollowsTheChoices) {
  struct Expect {
    const char* control;
    bool enabled;
    bool editable;  // edit fields only: accepts input
  };
  struct Case {
    std::vector<const char*> clicks;
    std::vector<Expect> expect;
  };
  const std::vector<Case> cases = {
      {{"Contador1"},
       {{"Derechos", false, true},
        {"PrecioC", false, true},
        {"ContadorSi", false, false},
        {"CoAB", false, false},
        {"PrecioSA", false, false},
        {"HastaxmB", false, false},
        {"Porcentaje", false, false},
        {"Adicio3", false, true},
        {"Adicio3ToI", false, true},
        {"Meses", true, true},
        {"Mantenim", true, true},
        {"Adicio1", true, true},
        {"SinRConR", true, false}}},
      {{"Contador2", "CoAB1"},
       {{"Derechos", true, true},
        {"PrecioSA", true, true},
        {"HastaxmB", false, false},
        {"PrecioSB1", false, false},
        {"PrecioSB2", false, false},
        {"Porcentaje", false, false},
        {"percentCaption", false, false}}},
      {{"Contador2", "CoAB2"},
       {{"PrecioSA", false, false},
        {"HastaxmB", true, true},
        {"PrecioSB1", true, true},
        {"PrecioSB2", true, true},
        {"Porcentaje", true, false},
        {"percentCaption", false, false}}},
      {{"Contador2", "CoAB2", "Porcentaje"}, {{"percentCaption", true, false}}},
      {{"Contador2", "CoAB2", "Porcentaje", "Porcentaje"}, {{"percentCaption", false, false}}},
      {{"SinRConR2"}, {{"PorRe1", true, true}, {"PorRe2", true, false}, {"PorRe3", true, false}}},
      {{"SinRConR3"}, {{"PorRe1", true, false}, {"PorRe2", true, true}, {"PorRe3", true, true}}},
      {{}, {{"Equim2", true, false}, {"Votos1", true, false}, {"Votos2", true, false}}},
      {{"AutoVoto"}, {{"Equim2", true, true}, {"Desde1m2", true, true}, {"Votos2", true, true}}},
  };
  // A fresh dialog per case, so earlier clicks do not carry over.
  for (const Case& c : cases) {
    auto d = open();
    std::string trace;
    for (const char* name : c.clicks) {
      trace += std::string(name) + " ";
      click(*d, name);
    }
    SCOPED_TRACE(trace);
    for (const Expect& e : c.expect) {
      // The untyped lookup returns any widget; a missing name stops this test.
      QWidget* w = control(*d, e.control);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->isEnabled(), e.enabled) << e.control;
      if (auto* f = qobject_cast<ui::EditField*>(w)) {
        EXPECT_EQ(!f->isReadOnly(), e.editable) << e.control;
      }
    }
    click(*d, "frecuCancel");
  }
}

TEST_F(FrecuDialogTest, TheUnitWordsFollowTheMeteredUnit) {
  struct Case {
    const char* choice;
    const char* price;
    const char* excessPrice;
    const char* excess;
    const char* unit;
  };
  const std::vector<Case> cases = {
      {"ContadorSi1", "Precio m3 consumido", "Precio m3 sobrepasado", "m3 sobrepas.", "m3"},
      {"ContadorSi2", "Precio kWh consumido", "Precio kWh sobrepasado", "kWh sobrepas.", "kWh"},
      {"ContadorSi3", "Precio hora consumida", "Precio hora sobrepasada", "h. sobrepas.", "horas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    auto d = open();
    click(*d, "Contador2");
    click(*d, c.choice);
    // The excess caption must appear in exactly two labels.
    int excessCaptions = 0;
    QStringList texts;
    for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(c.price));
    EXPECT_TRUE(texts.contains(c.excessPrice));
    EXPECT_TRUE(texts.contains(c.unit));
    for (const QString& t : texts) excessCaptions += t == c.excess;
    EXPECT_EQ(excessCaptions, 2);
    click(*d, "frecuCancel");
  }
}

TEST_F(FrecuDialogTest, TickingACeroWarnsAndUntickingSaysNothing) {
  auto d = open();
  showPageOf(*d, "ACero");
  // Only ticking raises the alert; the second click unticks it and the call count stays at 1.
  click(*d, "ACero");
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].kind, ui::CallKind::kAlert);
  EXPECT_EQ(port.calls()[0].title, "Aviso");
  EXPECT_EQ(port.calls()[0].text, kAceroWarning);
  click(*d, "ACero");
  EXPECT_EQ(port.calls().size(), 1u);
  click(*d, "frecuCancel");
}

TEST_F(FrecuDialogTest, ARecordHeldByAnotherCopyGivesTheTonesAndWritesNothing) {
  const std::string before = recordBytes();
  // The record is held by another process, so saving meets a lock it cannot get.
  auto holder = recordHolder();
  auto d = open();
  // The retries between lock attempts do not wait, so the refusal comes at once.
  d->setLockSleeper([](std::chrono::milliseconds) {});
  typeInto(*d, "CoNombre", "OTRA COMUNIDAD");
  click(*d, "frecuAccept");
  // The holder is released only after the refused save, and its exit status must be 0.
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  // The dialog closes without saving and the port tells the user the record is held.
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->saved());
  ASSERT_NO_FATAL_FAILURE(canalix::testing::expectToldRecordHeld(port));
  EXPECT_EQ(recordBytes(), before);
}

TEST_F(FrecuDialogTest, TheMainWindowsButtonAndMenuItemOpenIt) {
  const char* argv[] = {"canalix"};
  const shell::Session session = shell::startSession(1, argv);
  shell::MainWindow window(session, port, [] { return true; }, QPixmap(),
                           {{shell::Command::kFrecu, [&](QWidget* over) { FRECU(over, port, *ws); }}});
  window.show();
  QAction* menuItem = nullptr;
  // The menu item is found by its text, ampersand mnemonic included.
  for (QAction* top : window.menuBar()->actions())
    for (QAction* a : top->menu()->actions())
      if (a->text() == QString::fromUtf8("&Datos más frecuentes y de configuración")) menuItem = a;
  ASSERT_NE(menuItem, nullptr);
  QAction* button = window.toolAction(shell::Command::kFrecu);
  EXPECT_EQ(button->toolTip(), QString::fromUtf8("Datos frecuentes y de configuración"));
  for (QAction* action : {button, menuItem}) {
    FrecuDialog* opened = nullptr;
    // Queued before trigger(), which returns only after the dialog closes. The dialog must open
    // modally with the main window as its parent.
    QTimer::singleShot(0, [&] {
      opened = qobject_cast<FrecuDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->parentWidget(), &window);
      click(*opened, "frecuCancel");
    });
    action->trigger();
    EXPECT_NE(opened, nullptr);
  }
  // Opening and cancelling raise no message through the port.
  EXPECT_TRUE(port.calls().empty()) << "not the notice of later work: " << port.dump();
}

TEST_F(FrecuDialogTest, ScreenshotsOfThePages) {
  auto d = open();
  // Contador2 enables the controls that depend on it, so the pages are captured with them active.
  click(*d, "Contador2");
  auto* tabs = control<QTabWidget>(*d, "frecuPages");
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    canalix::testing::saveScreenshot(*d, QString("frecu_page%1").arg(i + 1));
  }
  click(*d, "frecuCancel");
}

// A data directory as start-up leaves it (every table open), with the vote
// rule saved, a member holding 1501 m2 and the votes not yet computed.
class FrecuVotesTest : public canalix::testing::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // The member's single plot of 1501 m2 should get 3 votes under this rule.
    setConfig([](store::WorkArea& f) {
      f.put("AutoVoto", true);
      f.put("Equim2", 1.0);
      f.put("Desde1m2", 100.0);
      f.put("Hasta1m2", 1000.0);
      f.put("Desde2m2", 500.0);
      f.put("Votos1", 1.0);
    });
    append("SOCIOS", [](store::WorkArea& s) {
      s.put("NumSocio", std::string("   1"));
      s.put("Nombre", std::string("PEREZ"));
    });
    append("PARCELAS", [](store::WorkArea& p) {
      p.put("Numparcela", std::string("00001"));
      p.put("NumSocio", std::string("   1"));
      p.put("Superficie", 1501.0);
    });
  }
  // Appends a row and fills it, then unlocks and commits, so a reader opening the files from disk
  // sees the row.
  void append(const std::string& table, const std::function<void(store::WorkArea&)>& assign) {
    store::WorkArea& a = ws->area(table);
    ASSERT_TRUE(a.DBAPPEND());
    assign(a);
    a.DBRUNLOCK();
    a.DBCOMMIT();
  }
  // Reads Votos from the files on disk, not from the workspace.
  std::string votes() const {
    canalix::testing::TableReader reader(dir, "SOCIOS");
    return reader->getText("Votos");
  }
  std::unique_ptr<FrecuDialog> open() {
    auto d = std::make_unique<FrecuDialog>(port, *ws);
    // Plain show, without making it the active window; the mouse clicks below do not need keyboard
    // focus.
    d->show();
    auto* tabs = d->findChild<QTabWidget*>("frecuPages");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(4).center());  // "Votos"
    EXPECT_EQ(tabs->currentIndex(), 4);
    return d;
  }
  // Clicks at (6,6) without switching tabs, so only buttons on the Votos page or outside the pages
  // can be reached.
  static void click(QWidget& d, const char* name) {
    QTest::mouseClick(d.findChild<QAbstractButton*>(name), Qt::LeftButton, {}, QPoint(6, 6));
  }

  ui::ScriptedPort port;
};

TEST_F(FrecuVotesTest, TheVotesPageRecomputesEveryMembersVotesWhenAsked) {
  auto d = open();
  port.answer(true);
  click(*d, "frecuPonVotos");
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u) << port.dump();
  // The question defaults to No; the scripted yes answers it.
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].defaultAnswer, ui::DefaultAnswer::kNo);
  // Votes are stored as three characters, blank-padded.
  EXPECT_EQ(votes(), "  3");
  ASSERT_EQ(port.callsOf(ui::CallKind::kNotice).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kNotice)[0].text,
            "Votos y superficie calculados de nuevo en 1 socios.");
}

TEST_F(FrecuVotesTest, ARuleChangedAndNotSavedIsNotUsed) {
  auto d = open();
  click(*d, "AutoVoto");  // unticked on the page only
  click(*d, "frecuPonVotos");
  // The page's unsaved change wins: an info message naming kUnsavedVoteRule, no question, and the
  // votes stay blank.
  ASSERT_EQ(port.calls().size(), 1u) << port.dump();
  EXPECT_EQ(port.calls()[0].kind, ui::CallKind::kInfo);
  EXPECT_EQ(port.calls()[0].text, kUnsavedVoteRule);
  EXPECT_EQ(votes(), "   ");
  click(*d, "frecuCancel");
}

}  // namespace
}  // namespace canalix::config
