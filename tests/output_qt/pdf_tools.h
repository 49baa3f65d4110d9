// Reading a written PDF back with poppler's tools, as the command line and a
// person check a printout.
#pragma once

#include <QLatin1Char>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace canalix::output::testing {

// The standard output of `program` run with `args`; empty when it does not
// finish within 30 seconds.
inline QString runTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages of a PDF as pdftotext -layout reads them.
inline QStringList pdfPages(const QString& pdf) {
  QStringList pages = runTool("pdftotext", {"-layout", pdf, "-"}).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

}  // namespace canalix::output::testing
