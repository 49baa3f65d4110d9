// The Qt side of the UI port, as a user meets its boxes: the real message
// boxes under the offscreen platform, answered by clicking their buttons.
#include "ui/qt/qt_port.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "common/screenshot.h"

namespace canalix::ui {
namespace {

// What the answering timer saw in the open box, read by the test after the box call has returned.
struct SeenBox {
  QString title;
  QString text;
  QString defaultButton;
  QStringList buttons;
  bool plain = false;
};

// Once the box is open, records what it shows and clicks the button `click`.
void answerBoxWith(const QString& click, SeenBox& seen) {
  // A zero timer fires only once an event loop runs, which happens inside the modal box the tested
  // call opens, so the box is then the active modal widget.
  QTimer::singleShot(0, [click, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.plain = box->textFormat() == Qt::PlainText;
    if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
    // Every button's text is recorded and the matching one clicked, so the list of buttons is
    // complete even after the click.
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text();
      if (b->text() == click) b->click();
    }
  });
}

TEST(QtPort, QuestionShowsSiAndNoWithTheAskedDefault) {
  QtPort port;
  struct Case {
    DefaultAnswer defaultAnswer;
    QString click;
    bool expected;
    QString defaultShown;
  };
  // Each case clicks the button that is not the default, so the result comes from the click rather
  // than the default; Sí gives true.
  const Case cases[] = {
      {DefaultAnswer::kYes, "&No", false, QString::fromUtf8("&Sí")},
      {DefaultAnswer::kNo, QString::fromUtf8("&Sí"), true, "&No"},
  };
  for (const Case& c : cases) {
    SeenBox seen;
    answerBoxWith(c.click, seen);
    EXPECT_EQ(port.yesNo("¿ Desea salir de Canalix ?", "Salida del Sistema", c.defaultAnswer), c.expected);
    EXPECT_EQ(seen.title, "Salida del Sistema");
    EXPECT_EQ(seen.text, QString::fromUtf8("¿ Desea salir de Canalix ?"));
    EXPECT_EQ(seen.defaultButton, c.defaultShown);
    EXPECT_EQ(seen.buttons.size(), 2);
  }
}

TEST(QtPort, BoxesShowTheirTextUnchangedAsPlainText) {
  QtPort port;
  SeenBox seen;
  answerBoxWith("Aceptar", seen);
  // Markup stays literal, CR LF becomes a line break and a lone LF a space, giving dos, a break,
  // then tres cuatro.
  port.info("<b>uno</b>;dos\r\ntres\ncuatro");
  // info and stop supply the titles Information and Stop; alert uses the title it is given.
  EXPECT_EQ(seen.title, "Information");
  EXPECT_TRUE(seen.plain);
  EXPECT_EQ(seen.text, "<b>uno</b>;dos\ntres cuatro");
  EXPECT_EQ(seen.buttons, QStringList{"Aceptar"});

  answerBoxWith("Aceptar", seen);
  port.stop("x");
  EXPECT_EQ(seen.title, "Stop");
  answerBoxWith("Aceptar", seen);
  port.alert("x", "¡¡¡ Atención !!!");
  EXPECT_EQ(seen.title, QString::fromUtf8("¡¡¡ Atención !!!"));
}

TEST(QtPort, ALongLineIsNotWrappedByTheBox) {
  QtPort port;
  std::string line;
  // Each line is 20 words of 8 characters, 160 in all, joined to a second copy by CR LF.
  for (int i = 0; i < 20; ++i) line += "palabra ";
  int labelHeight = 0, lineSpacing = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The label is found by the object name Qt gives the message box text.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    labelHeight = label->height();
    lineSpacing = label->fontMetrics().lineSpacing();
    box->buttons().at(0)->click();
  });
  port.info(line + "\r\n" + line);
  EXPECT_GT(lineSpacing, 0);
  EXPECT_LT(labelHeight, 3 * lineSpacing);  // two lines, not four or more
}

TEST(QtPort, FileFiltersMatchEitherCase) {
  // Each pattern is also given in upper case; a bare * stays as it is.
  EXPECT_EQ(fileDialogFilter({{"Copias", "*.zip"}, {"Todos", "*"}}), "Copias (*.zip *.ZIP);;Todos (*)");
}

// The file chooser opens on the type the caller preselected, in Spanish,
// with its own texts translated ("Look in", "File name" are not shown).
TEST(QtPort, TheFileChooserOpensOnThePreselectedTypeInSpanish) {
  QtPort port;
  QTemporaryDir folder;
  QString filter;
  QStringList texts;
  // The 100 ms timer reads the chooser once it is open, then rejects it, so openFile returns
  // nothing.
  QTimer::singleShot(100, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(chooser, nullptr);
    filter = chooser->selectedNameFilter();
    for (QLabel* l : chooser->findChildren<QLabel*>())
      if (l->isVisible()) texts << l->text();
    for (QPushButton* b : chooser->findChildren<QPushButton*>())
      if (b->isVisible()) texts << b->text();
    canalix::testing::saveScreenshot(*chooser, "selector_de_ficheros");
    chooser->reject();
  });
  const auto chosen = port.openFile("Seleccione un archivo de imagen", folder.path().toStdString(),
                                    {{"Bitmap", "*.bmp"}, {"JPEG", "*.jpg", true}, {"All Files", "*"}});
  EXPECT_FALSE(chosen);
  EXPECT_EQ(filter, "JPEG (*.jpg *.JPG)");
  const QString shown = texts.join("|");
  EXPECT_FALSE(shown.contains("Look in")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("File &name")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Cancelar")) << shown.toStdString();
}

TEST(QtPort, NoticesGoToTheSink) {
  QtPort port;
  QString got;
  port.setNoticeSink([&got](const QString& t) { got = t; });
  // notice hands its text to the sink set just before.
  port.notice("Copia realizada");
  EXPECT_EQ(got, "Copia realizada");
}

}  // namespace
}  // namespace canalix::ui
