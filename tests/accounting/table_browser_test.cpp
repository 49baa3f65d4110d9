// BRWDATO as a user meets it, offscreen: each of the six tables with its
// titles, columns and buttons; the access log that cannot be changed; a group
// created, refused while its code is taken, edited keeping its code; deletion
// answered "No" and "Sí"; the listing sent to the preview.
#include "accounting/table_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "accounting/code_dialog.h"
#include "accounting/code_tables.h"
#include "accounting_fixture.h"
#include "common/screenshot.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/preview_window.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::accounting {
namespace {

using ui::CallKind;

// Seeds the six tables a browser can show, then sets each to order 1 at its first record, so every
// browser opens on a known first row.
class TableBrowserTest : public testing::AccountingDir {
 protected:
  void SetUp() override {
    AccountingDir::SetUp();
    addGroup("A01", "AGUA DE RIEGO");
    // The accented name is converted to CP1252 before it is stored; the editor's title later shows
    // it back as "ENERGÍA ELÉCTRICA".
    addGroup("B02", output::cp1252FromUtf8("ENERGÍA ELÉCTRICA"));
    for (const char* c : {"CUOTA ORDINARIA", "DERRAMA"})
      add("CONCEPTO", [&](store::WorkArea& a) { a.put("Concepto", std::string(c)); });
    // Three cash entries of 125.50, 251.00 and 376.50; only day 2 is a payment, Tipo 2, the others
    // are receipts.
    for (int day = 1; day <= 3; ++day) {
      add("CAJA", [&](store::WorkArea& a) {
        a.put("Fecha", store::makeDate(2014, 3, day));
        a.put("Concepto", std::string(day == 2 ? "PAGO GASOIL" : "COBRO RECIBO"));
        a.put("Cliente", std::string("COMUNIDAD"));
        a.put("Importe", 125.5 * day);
        a.put("Tipo", day == 2 ? 2.0 : 1.0);
      });
    }
    add("ARQUEO", [&](store::WorkArea& a) {
      a.put("Fecha", store::makeDate(2014, 3, 31));
      a.put("EU50", 3.0);
      a.put("CE20", 4.0);
    });
    // PEPE is the key; the users' list shows the name first, as "JOSE PÉREZ".
    addUser("PEPE", output::cp1252FromUtf8("JOSE PÉREZ"), "SECRETO");
    add("ACCESOS", [&](store::WorkArea& a) {
      a.put("Fecha", store::makeDate(2014, 4, 2));
      a.put("Inicio", std::string("09:15:00"));
      a.put("Fin", std::string("11:02:13"));
      a.put("Clave", std::string("PEPE"));
      a.put("Nombre", std::string("JOSE PEREZ"));
    });
    for (const char* t : {"CODIGOS", "CONCEPTO", "CAJA", "ARQUEO", "USUARIOS", "ACCESOS"}) {
      ws->area(t).DBSETORDER(1);
      ws->area(t).DBGOTOP();
    }
  }

  // Builds the browser over the description datoTable gives for `table`, shows it and waits until
  // it is the active window, so the keys and clicks sent next reach it; the test fails if it never
  // becomes active.
  std::unique_ptr<TableBrowser> open(const char* table) {
    auto screen = std::make_unique<TableBrowser>(port, *ws, *datoTable(table));
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    return screen;
  }
  // The cell's display text, blanks included, as the list's model gives it.
  static QString cell(TableBrowser& s, int row, int column) {
    return s.list()->model()->index(row, column).data().toString();
  }
  // Runs `act` on the modal dialog that opens next.
  template <class Dialog>
  static void onDialog(std::function<void(Dialog&)> act, bool* ran) {
    // Deferred by a zero timer, so it runs inside the modal loop the next click or key opens; it
    // polls up to 200 x 5 ms for the dialog to become active. An ASSERT failure only leaves the
    // lambda, so *ran stays false and the caller's check reports it.
    QTimer::singleShot(0, [act, ran] {
      auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      for (int i = 0; i < 200 && !d->isActiveWindow(); ++i) QTest::qWait(5);
      ASSERT_TRUE(d->isActiveWindow());
      *ran = true;
      act(*d);
    });
  }
  static void type(QWidget* w, const char* text) { QTest::keyClicks(w, text); }
  // Button labels carry padding, so the text is trimmed before comparing; with no match it records
  // a failure and returns null.
  static QPushButton* buttonNamed(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text().trimmed() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // Codigo and NomCodigo are fixed width, so the result keeps the name's padding blanks.
  static std::string record(store::WorkArea& a) { return a.getText("Codigo") + a.getText("NomCodigo"); }
};

TEST_F(TableBrowserTest, EachTableWithItsTitlesColumnsAndButtons) {
  struct Case {
    const char* table;
    const char* windowTitle;
    const char* heading;
    std::vector<QString> columns;
    QString firstRow;  // first column of the first row
    bool buttons;
  };
  // Titles and headers keep their blanks as built; firstRow is the display of row 0, column 0, and
  // buttons says whether the new, edit, delete and print buttons are enabled.
  const std::vector<Case> cases = {
      {"CODIGOS",
       "Mantenimiento de datos de Códigos de Gastos/Ingresos",
       "CODIGOS GASTOS/INGRESOS",
       {" Clave   ", "                  Denominación"},
       "    A01",
       true},
      {"CONCEPTO",
       "Mantenimiento de datos de Conceptos de Gastos/Ingresos",
       "CONCEPTOS GASTOS/INGRESOS",
       {"                  Concepto    "},
       QString(34, ' '),
       true},  // the empty first concept of a new table
      {"CAJA",
       "Mantenimiento de datos del Libro de Caja",
       "LIBRO DE CAJA",
       {"Fecha", "Importe", "        Concepto", "   Cliente/Proveedor"},
       QString::fromStdString(output::DTOC(store::makeDate(2014, 3, 3))),
       true},  // newest first
      {"ARQUEO",
       "Mantenimiento de datos de Arqueo de Caja",
       "ARQUEO DE CAJA",
       {"Fecha", "500 E.", "200 E.", "100 E.", "50 E.", "20 E.", "10 E.", "5 E.", "CHEQUES", "50 cent.",
        "20 cent.", "10 cent.", "5 cent.", "2 cent.", "1 cent."},
       QString::fromStdString(output::DTOC(store::makeDate(2014, 3, 31))),
       true},
      {"USUARIOS",
       "Mantenimiento de datos de usuarios del programa",
       "USUARIOS",
       {" Nombre  ", " Clave"},
       "    JOSE PÉREZ" + QString(25, ' '),
       true},
      {"ACCESOS",
       "Mantenimiento de datos de accesos al programa",
       "ACCESOS",
       {" Fecha", "Hora Inicio", "Hora Fin", "Clave Usuario", "Nombre Usuario"},
       QString::fromStdString(output::DTOC(store::makeDate(2014, 4, 2))),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    auto screen = open(c.table);
    EXPECT_EQ(screen->windowTitle(), QString::fromUtf8(c.windowTitle));
    EXPECT_EQ(screen->heading()->text(), QString::fromUtf8(c.heading));
    EXPECT_TRUE(screen->heading()->font().bold());
    QAbstractItemModel* model = screen->list()->model();
    ASSERT_EQ(model->columnCount(), int(c.columns.size()));
    for (int i = 0; i < model->columnCount(); ++i)
      EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), c.columns[size_t(i)]);
    EXPECT_EQ(cell(*screen, 0, 0), c.firstRow);
    // Only ACCESOS turns all four off.
    for (QPushButton* b :
         {screen->newButton(), screen->editButton(), screen->deleteButton(), screen->printButton()})
      EXPECT_EQ(b->isEnabled(), c.buttons) << b->text().toStdString();
    // Only the cash book offers the cash counts.
    EXPECT_EQ(screen->cashCountButton() != nullptr, std::string(c.table) == "CAJA");
    // Opening a browser makes its table the current area.
    EXPECT_EQ(ws->currentAlias(), c.table);
    canalix::testing::saveScreenshot(*screen, QString("brwdato-") + c.table);
  }
}

TEST_F(TableBrowserTest, CashBookRowsColouredByDirection) {
  auto screen = open("CAJA");
  const auto colour = [&](int row) {
    return screen->list()->model()->index(row, 1).data(Qt::BackgroundRole).value<QColor>();
  };
  // Newest first: row 1 is 2 March, the only payment.
  EXPECT_EQ(cell(*screen, 1, 2).trimmed(), "PAGO GASOIL");
  // A payment's row is tinted; a receipt's takes the colour built by windowsColour from that
  // number.
  EXPECT_EQ(colour(1), QColor(245, 158, 146));  // money out
  EXPECT_EQ(colour(0), ui::windowsColour(16443277));
  // 125.5 x 2 = 251.00, shown right-aligned with a decimal point.
  EXPECT_EQ(cell(*screen, 1, 1), "  251.00");
}

TEST_F(TableBrowserTest, TheAccessLogCannotBeChanged) {
  auto screen = open("ACCESOS");
  // The record count before the attempts, compared after them.
  const uint32_t rows = ws->area("ACCESOS").LASTREC();
  // Return, a double-click on the first row and Delete are each tried; none may open a dialog, ask
  // anything or change a record.
  QTest::keyClick(screen->list(), Qt::Key_Return);
  QTest::mouseDClick(screen->list()->viewport(), Qt::LeftButton, {},
                     screen->list()->visualRect(screen->list()->model()->index(0, 0)).center());
  QTest::keyClick(screen->list(), Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no editor opened";
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(ws->area("ACCESOS").LASTREC(), rows);
  // Record 1 must still lack the deletion mark on disk.
  EXPECT_FALSE(deletedOnDisk("ACCESOS", 1));
}

TEST_F(TableBrowserTest, NewGroupRefusedWhileItsCodeIsTaken) {
  auto screen = open("CODIGOS");
  bool ran = false;
  onDialog<CodeDialog>(
      [&](CodeDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Alta de nuevo Grupo de Gastos/Ingresos");
        // Focus given with a tab reason, as the user reaches the field.
        d.codeField()->setFocus(Qt::TabFocusReason);
        // Typed in lower case, yet refused as taken by B02; the code "c03" below is likewise saved
        // as "C03".
        type(d.codeField(), "b02");
        // Leaving the field checks the code: a taken one raises the alert and keeps the focus on
        // the field.
        QTest::keyClick(d.codeField(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), d.codeField()) << "the focus stays on the code";
        ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
        EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, "Ese código ya existe. Introduzca otro.");
        // A free code lets Tab move on to the name.
        type(d.codeField(), "c03");
        QTest::keyClick(d.codeField(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), d.nameField());
        type(d.nameField(), "GASOIL");
        canalix::testing::saveScreenshot(d, "codigos-editor");
        QTest::mouseClick(buttonNamed(d, "Aceptar"), Qt::LeftButton);
      },
      &ran);
  // The click opens the dialog, whose loop runs the queued act; the click returns once the dialog
  // closes.
  QTest::mouseClick(screen->newButton(), Qt::LeftButton);
  EXPECT_TRUE(ran);
  EXPECT_EQ(screen->list()->rows(), 3);
  EXPECT_EQ(cell(*screen, 2, 0), "    C03") << "the new group is listed";
  EXPECT_EQ(screen->list()->currentIndex().row(), 2) << "and the list stands on it";
  // NomCodigo is 30 wide: "GASOIL" plus 24 blanks.
  EXPECT_EQ(record(ws->area("CODIGOS")), "C03GASOIL" + std::string(24, ' '));
  EXPECT_EQ(screen->focusWidget(), screen->list()) << "the list has the focus back";
}

TEST_F(TableBrowserTest, EnterEditsTheGroupKeepingItsCode) {
  auto screen = open("CODIGOS");
  // Row 1 is B02, so Return edits that group.
  QTest::keyClick(screen->list(), Qt::Key_Down);  // B02
  bool ran = false;
  onDialog<CodeDialog>(
      [&](CodeDialog& d) {
        // The edit title names the group's code and name; trimmed because it carries padding.
        EXPECT_EQ(d.windowTitle().trimmed(), "Ver/Modificar Grupo de Gastos/Ingresos B02-ENERGÍA ELÉCTRICA");
        d.nameField()->setFocus(Qt::TabFocusReason);
        type(d.nameField(), "LUZ");
        QTest::mouseClick(buttonNamed(d, "Aceptar"), Qt::LeftButton);
      },
      &ran);
  QTest::keyClick(screen->list(), Qt::Key_Return);
  EXPECT_TRUE(ran);
  // The group's own code does not count as taken, so no alert is raised.
  EXPECT_TRUE(port.calls().empty()) << "its own code is accepted: " << port.dump();
  EXPECT_EQ(cell(*screen, 1, 1).trimmed(), "LUZ");
  // Still two records: the edit writes over B02 instead of appending.
  EXPECT_EQ(ws->area("CODIGOS").LASTREC(), 2u);
}

TEST_F(TableBrowserTest, EditingAGroupIntoAnotherCodeIsRefused) {
  auto screen = open("CODIGOS");
  bool ran = false;
  onDialog<CodeDialog>(
      [&](CodeDialog& d) {
        // The edit is on A01, row 0, with its code typed over as b02, which B02 already holds.
        d.codeField()->setFocus(Qt::TabFocusReason);
        type(d.codeField(), "b02");
        QTest::mouseClick(buttonNamed(d, "Aceptar"), Qt::LeftButton);
        // Aceptar checks the code again and keeps the dialog open on the code field.
        EXPECT_TRUE(d.isVisible()) << "the editor stays open on the code";
        EXPECT_EQ(QApplication::focusWidget(), d.codeField());
        QTest::mouseClick(buttonNamed(d, "Cancelar"), Qt::LeftButton);
      },
      &ran);
  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  EXPECT_TRUE(ran);
  EXPECT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_EQ(cell(*screen, 0, 0), "    A01") << "nothing was saved";
}

TEST_F(TableBrowserTest, DeletionAnsweredNoKeepsAndSiRemoves) {
  auto screen = open("CODIGOS");
  // The queued answer "no" declines the first deletion.
  port.answer(false);
  QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(screen->list()->rows(), 2);
  ASSERT_EQ(port.callsOf(CallKind::kQuestion).size(), 1u);
  // The question names the group it asks about, A01 on row 0.
  EXPECT_NE(port.callsOf(CallKind::kQuestion)[0].text.find("Grupo de Gastos/Ingresos A01"),
            std::string::npos);
  port.answer(true);
  QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(screen->list()->rows(), 1);
  EXPECT_EQ(cell(*screen, 0, 0), "    B02");
  EXPECT_EQ(screen->list()->currentIndex().row(), 0);
  EXPECT_EQ(ws->area("CODIGOS").getText("Codigo"), "B02");
  // A01 is record 1; after "Sí" it is marked deleted on disk and the list shows only B02, standing
  // on row 0.
  EXPECT_TRUE(deletedOnDisk("CODIGOS", 1));
}

// The "Salir" button of the preview's tool bar.
QToolButton* exitButton(output::PreviewWindow& preview) {
  // Searches every tool bar of the preview for the action "&Salir" and returns its button, or null
  // when there is none.
  for (QToolBar* bar : preview.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->text() == "&Salir") return qobject_cast<QToolButton*>(bar->widgetForAction(a));
  return nullptr;
}

// Each browser that prints opens its preview modal over itself, as the user
// meets it from the menu: a click on "Salir" closes it at once, and the
// browser takes the keyboard and the mouse again.
TEST_F(TableBrowserTest, ThePreviewOfEachListingTakesAClickOnSalirAtOnce) {
  // BRWDATO opens its browser modally and blocks, so every check runs from timers queued before it
  // is called.
  for (const char* table : {"CODIGOS", "CONCEPTO"}) {
    SCOPED_TRACE(table);
    bool previewShown = false;
    bool closedByTheClick = false;
    bool browserBack = false;
    // Runs once BRWDATO's browser is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* browser = qobject_cast<TableBrowser*>(QApplication::activeModalWidget());
      ASSERT_NE(browser, nullptr);
      EXPECT_TRUE(QTest::qWaitForWindowActive(browser));
      // Queued before the print click, so it runs inside the preview that the click opens.
      QTimer::singleShot(0, [&] {
        // A QPointer turns null if the preview is deleted on closing, which the check after the
        // click allows for.
        QPointer<output::PreviewWindow> preview = output::PreviewWindow::open();
        ASSERT_FALSE(preview.isNull());
        previewShown = preview->isVisible();
        QTest::qWaitForWindowActive(preview);
        QToolButton* exit = exitButton(*preview);
        ASSERT_NE(exit, nullptr);
        // Through the window system, as a real click comes: a window that a
        // modal screen blocks never receives it.
        QTest::mouseClick(preview->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          exit->mapTo(preview, exit->rect().center()));
        QApplication::processEvents();
        // A deleted or hidden preview both count as closed.
        closedByTheClick = preview.isNull() || !preview->isVisible();
        if (!closedByTheClick) preview->close();  // so that the test goes on
      });
      // Returns only after the preview has closed.
      QTest::mouseClick(browser->printButton(), Qt::LeftButton);
      QApplication::processEvents();
      // The browser must again be the modal widget, so input goes back to it.
      browserBack = browser->isVisible() && QApplication::activeModalWidget() == browser;
      // Ends the browser's modal loop, which lets BRWDATO return.
      browser->reject();
    });
    BRWDATO(nullptr, port, *ws, table);
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(closedByTheClick);
    EXPECT_TRUE(browserBack);
  }
}

TEST_F(TableBrowserTest, ListingGoesToThePreview) {
  auto screen = open("CONCEPTO");
  // End moves to the last concept, whose record number is noted to compare after printing.
  QTest::keyClick(screen->list(), Qt::Key_End);
  const uint32_t standing = ws->area("CONCEPTO").RECNO();
  int pages = 0;
  std::string name;
  // The sink receives the recorded job in place of a preview window; `modal` tells how that
  // preview would have been opened.
  screen->setPreviewSink([&](output::RecordedJob&& job, bool modal) {
    pages = job.pageCount();
    name = job.documentName();
    EXPECT_TRUE(modal);
    // A person looks at the page once: CANALIX_SCREENSHOTS names the folder.
    const QString folder = qEnvironmentVariable("CANALIX_SCREENSHOTS");
    if (!folder.isEmpty()) output::writePdf(job, folder.toStdString() + "/conceptos-listado.pdf");
  });
  QTest::mouseClick(screen->printButton(), Qt::LeftButton);
  // The seeded concepts fit on one page.
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(name, "Conceptos de Ingresos/Gastos");
  // Printing walks the table but leaves it on the record it started from.
  EXPECT_EQ(ws->area("CONCEPTO").RECNO(), standing);
}

}  // namespace
}  // namespace canalix::accounting

namespace canalix::accounting {
namespace {

// The cash book opens the cash counts over itself; each screen hands back the
// area that was current before it.
TEST_F(TableBrowserTest, CashCountsFromTheCashBookAndTheCurrentAreaGivenBack) {
  // SOCIOS is made current first so that handing it back can be seen.
  ws->select("SOCIOS");
  {
    auto screen = open("CAJA");
    EXPECT_EQ(ws->currentAlias(), "CAJA");
    bool ran = false;
    // The cash counts open as a modal TableBrowser over the cash book.
    onDialog<TableBrowser>(
        [&](TableBrowser& counts) {
          EXPECT_EQ(counts.heading()->text(), "ARQUEO DE CAJA");
          EXPECT_EQ(ws->currentAlias(), "ARQUEO");
          // Leaving the counts must make CAJA the current area again.
          QTest::mouseClick(counts.exitButton(), Qt::LeftButton);
        },
        &ran);
    QTest::mouseClick(screen->cashCountButton(), Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ws->currentAlias(), "CAJA");
  }
  // Checked after the block has destroyed the cash book's browser: SOCIOS, current before it
  // opened, is current again.
  EXPECT_EQ(ws->currentAlias(), "SOCIOS");
}

}  // namespace
}  // namespace canalix::accounting

namespace canalix::accounting {
namespace {

// With every group deleted the list is empty: Modificar and Borrar have
// nothing to act on and ask nothing.
TEST_F(TableBrowserTest, AnEmptyTableOffersOnlyNuevo) {
  store::WorkArea& codigos = ws->area("CODIGOS");
  // Record numbers run 1 to LASTREC; each is deleted under its own record lock, released before
  // the next.
  for (uint32_t n = 1; n <= codigos.LASTREC(); ++n) {
    codigos.DBGOTO(n);
    ASSERT_TRUE(codigos.RLOCK());
    codigos.DBDELETE();
    codigos.DBRUNLOCK();
  }
  // Commits and goes back to the top so the browser reads the table with every record deleted.
  codigos.DBCOMMIT();
  codigos.DBGOTOP();
  auto screen = open("CODIGOS");
  // Deleted records are not listed.
  EXPECT_EQ(screen->list()->rows(), 0);
  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
  QTest::keyClick(screen->list(), Qt::Key_Return);
  // None of the three acts asks anything or opens a dialog.
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace canalix::accounting
