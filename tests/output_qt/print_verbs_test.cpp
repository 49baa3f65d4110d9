// canalix-cli's printing verbs run as a script would run them: without a
// display, the PDF read back with poppler's tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "shell/options_map.h"

namespace canalix::output {
namespace {

struct Ran {
  int code = -1;
  QString out;
  QString err;
};

// Runs a program with no display at all: DISPLAY and WAYLAND_DISPLAY unset and
// the platform asked of Qt set to `platform` (unset when empty).
Ran run(const QString& program, const QStringList& args, const QString& platform = {}) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  process.setProcessEnvironment(env);
  process.start(program, args);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

const QString kCli = QStringLiteral(CANALIX_CLI);

TEST(PrintMapVerb, WritesTheMapAsOneLandscapeA4PageHoldingEveryItem) {
  QTemporaryDir dir;
  // Asked for a display platform that cannot start, the verb still draws offscreen.
  for (const QString& platform : {QString(), QStringLiteral("xcb")}) {
    SCOPED_TRACE(platform.toStdString());
    const QString pdf = dir.filePath("mapa.pdf");
    QFile::remove(pdf);
    const Ran r = run(kCli, {"print-map", dir.path(), pdf}, platform);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "PDF escrito: " + pdf + "\n");
    const QString info = run("pdfinfo", {pdf}).out;
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts \\(A4\\)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains("Mapa de CANALIX")) << "the document's title";

    const QString text = run("pdftotext", {"-layout", pdf, "-"}).out;
    QStringList expected = {"DATOS DE....", "UTILIDADES", "MAPA DE", "CANALIX"};
    for (const shell::MapItem& item : shell::mapItems())
      expected << QString::fromUtf8(item.text.data(), qsizetype(item.text.size())).trimmed();
    for (const QString& e : expected) EXPECT_TRUE(text.contains(e)) << e.toStdString();
    // Items of one row in reading order: the tree reads left to right.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Socios\\s+Nuevo/Modificar/Borrar/Notas"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Imprimir\\s+Listado"))));
  }
  if (const QString shots = qEnvironmentVariable("CANALIX_SCREENSHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    run("pdftoppm", {"-png", "-r", "60", dir.filePath("mapa.pdf"), shots + "/mapa-cli"});
  }
}

TEST(PrintMapVerb, RefusesWhatItCannotDoAndWritesNothing) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("mapa.pdf");
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"print-map"}, 1, "uso: canalix-cli print-map DIRECTORIO PDF"},
      {{"print-map", dir.path()}, 1, "uso: canalix-cli print-map DIRECTORIO PDF"},
      {{"print-map", dir.filePath("no-existe"), pdf}, 1, "no existe el directorio"},
      {{"print-map", dir.path(), dir.filePath("no-existe/mapa.pdf")}, 1, "no se pudo escribir el fichero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Ran r = run(kCli, c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("no-existe/mapa.pdf")));
}

TEST(PrintMapVerb, OtherVerbsNeedNoGraphicsAtAll) {
  // A platform that would fail to start: a verb that made a graphics session would fail.
  const Ran iban = run(kCli, {"iban", "21000418450200051332"}, QStringLiteral("xcb"));
  EXPECT_EQ(iban.code, 0) << iban.err.toStdString();
  EXPECT_EQ(iban.out.trimmed(), QStringLiteral("ES9121000418450200051332"));
  const Ran usage = run(kCli, {});
  EXPECT_EQ(usage.code, 2);
  EXPECT_TRUE(usage.err.contains("print-map DIRECTORIO PDF")) << "listed among the verbs";
}

}  // namespace
}  // namespace canalix::output
