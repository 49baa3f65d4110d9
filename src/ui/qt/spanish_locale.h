// Qt's own texts in Spanish: the file choosers, print and page set-up
// dialogs and the standard buttons speak the user's language. Kept in the
// header (Qt Core only), so that every test program can use it too.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace canalix::ui {

// Makes Spanish (Spain) the default locale and installs Qt's Spanish
// translations (qtbase_es from Qt's translations folder, Debian's
// qt6-translations-l10n). Without the file the texts stay in English; nothing
// fails. Requires: the application object exists.
inline void useSpanish() {
  const QLocale spanish(QLocale::Spanish, QLocale::Spain);
  QLocale::setDefault(spanish);
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace canalix::ui
