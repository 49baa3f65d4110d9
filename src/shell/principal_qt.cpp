// PRINCIPAL: start-up steps in order, then the main window's event loop.
#include "shell/principal_qt.h"

#include <QApplication>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "accounting/gastos_browser.h"
#include "accounting/table_browser.h"
#include "config/calculator_dialog.h"
#include "config/copias_a_dialog.h"
#include "config/copias_zip_dialog.h"
#include "config/frecu_dialog.h"
#include "billing/parcels_browser.h"
#include "collection/receipts_browser.h"
#include "members/members_browser.h"
#include "output/print_job_qt.h"
#include "shell/access_dialog.h"
#include "shell/data_files.h"
#include "shell/error_report.h"
#include "shell/help_window.h"
#include "shell/indices_dialog.h"
#include "shell/main_window.h"
#include "shell/multiples_dialog.h"
#include "shell/options_map.h"
#include "shell/salida.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/test_hook.h"
#include "store/data_dir_lock.h"
#include "ui/qt/function_keys.h"
#include "store/table_engine.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_port.h"
#include "ui/qt/qt_text.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

constexpr int kTestCloseIntervalMs = 300;

QPixmap backgroundPicture(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = findDataFile(dataDir, kBackgroundPicture);
  return file.empty() ? QPixmap() : QPixmap(ui::pathToQt(file));
}

// The test hook's close requests, one per scripted answer.
void scheduleTestCloses(MainWindow& window, size_t count) {
  for (size_t i = 1; i <= count; ++i) {
    QTimer::singleShot(int(i) * kTestCloseIntervalMs, &window, [&window] { window.close(); });
  }
}

// Start-up's automatic reorganisation shown in the INDICES dialog.
StartupSteps startupSteps(const Session& session) {
  StartupSteps steps = defaultStartupSteps();
  steps.reorganiseAutomatically = [&session](store::Workspace& ws, store::DataDirLock& lock, ui::UiPort& ui) {
    return INDICES(nullptr, ui, ws, lock, true, session.communityTitle);
  };
  return steps;
}

// The screens of the main window that work on the program's tables.
MainWindow::Screens windowScreens(const Session& session, ui::UiPort& ui, store::Workspace& ws,
                                  store::DataDirLock& lock) {
  MainWindow::Screens screens = {
      {Command::kReorganizar,
       [&session, &ui, &ws, &lock](QWidget* window) {
         INDICES(window, ui, ws, lock, false, session.communityTitle);
       }},
      {Command::kMapa, [&ui](QWidget*) { output::previewJob(ui, std::string(kMapaDocument), MAPA); }},
      {Command::kFrecu, [&ui, &ws](QWidget* window) { config::FRECU(window, ui, ws); }},
      {Command::kCopias,
       [&session, &ui, &ws](QWidget* window) { config::COPIASZIP(window, ui, ws, session.communityTitle); }},
      {Command::kRestaurar,
       [&session, &ui, &ws, &lock](QWidget* window) {
         config::COPIASUNZIP(window, ui, ws, lock, session.communityTitle);
       }},
      {Command::kCopiasAuto, [&ui, &ws](QWidget* window) { config::COPIASA(window, ui, ws); }},
      {Command::kContabilidad,
       [&session, &ui, &ws](QWidget* window) { accounting::CREAGASTOS(window, ui, ws, session.workingYear); }},
      {Command::kRecibos, [&session, &ui, &ws](QWidget* window) {
         collection::RECIBOSTODOS(window, ui, ws, session.workingYear, session.communityTitle);
       }},
      {Command::kCalculador, [](QWidget* window) { config::CALCULADOR(window); }},
      {Command::kCalculadoraF9, [](QWidget* window) { config::calculadora(window); }},
      {Command::kCalendario, [](QWidget* window) { config::CALENDARIO(window); }},
      // F1 answers for the screen in front: its topic, else the main window's.
      {Command::kAyuda,
       [&ui](QWidget* window) {
         QWidget* front = QApplication::activeModalWidget();
         if (!front) front = QApplication::activeWindow();
         showHelp(ui, helpTopicOf(front ? front : window));
       }},
      {Command::kSocios, [&session, &ui, &ws](QWidget* window) {
         members::BROWSOCIOS(window, ui, ws, session.workingYear, session.communityTitle);
       }},
      {Command::kParcelas, [&session, &ui, &ws](QWidget* window) {
         billing::PARCELASTODAS(window, ui, ws, session.workingYear, session.communityTitle);
       }}};
  for (const auto& [command, table] : {std::pair{Command::kCodigos, "CODIGOS"},
                                       {Command::kConceptos, "CONCEPTO"},
                                       {Command::kCaja, "CAJA"},
                                       {Command::kUsuarios, "USUARIOS"},
                                       {Command::kAccesos, "ACCESOS"}})
    screens[command] = [&ui, &ws, table](QWidget* window) { accounting::BRWDATO(window, ui, ws, table); };
  return screens;
}

// ACCESO once the window is first shown; its Cancelar closes the window
// through the exit sequence. The test hook drives only the exit, without it.
void scheduleLogin(MainWindow& window, ui::UiPort& ui, store::Workspace& ws, Session& session) {
  QTimer::singleShot(0, &window, [&window, &ui, &ws, &session] {
    const auto leave = [&window] {
      window.close();
      return window.exitConfirmed();
    };
    if (const auto user = ACCESO(&window, ui, ws, leave)) session.userRecord = *user;
  });
}

}  // namespace

int PRINCIPAL(ui::GuardedApplication& app, int argc, char** argv) {
  const std::filesystem::path dataDir = std::filesystem::current_path();
  const auto testAnswers = testExitAnswers();
  std::unique_ptr<ui::UiPort> port;
  ui::ScriptedPort* scripted = nullptr;
  if (testAnswers) {
    auto s = std::make_unique<ui::ScriptedPort>();
    for (bool yes : *testAnswers) s->answer(yes);
    scripted = s.get();
    port = std::move(s);
  } else {
    port = std::make_unique<ui::QtPort>();
  }
  auto printCalls = [scripted] {
    if (scripted) std::fputs(scripted->dump().c_str(), stdout);
  };
  app.setErrorHandler([&](std::exception_ptr error) {
    const int code = reportFatalError(*port, dataDir, error);
    printCalls();
    return code;
  });

  // Steps 1 to 4: picture, session values, global settings.
  const QPixmap background = backgroundPicture(dataDir);
  Session session = startSession(argc, argv);
  makeGlobalSettings();
  ui::useBitmapTheme();

  // Step 5: the community chooser of a multi-community parameter, which ends
  // the program on a wrong parameter or Cancelar.
  std::filesystem::path communityDir = dataDir;
  if (selectsMultiCommunity(session.parameter)) {
    std::optional<std::string> title;
    try {
      title = MULTIPLES(*port, dataDir, session.parameter);
    } catch (...) {
      app.fail(std::current_exception());
    }
    if (!title) return 0;
    session.communityTitle = *title;
    communityDir = communityDataDir(dataDir, *title);
  }

  // F1 helps from the start, on the first-run box too; the main window takes
  // the function keys over once it exists.
  auto earlyKeys = std::make_unique<ui::FunctionKeys>(&app);
  earlyKeys->bind(Qt::Key_F1, [&port] { showHelp(*port, "01. Canalix"); });

  // Steps 6 and 7: the tables.
  // The data directory's lock is held shared until the program ends.
  store::Workspace ws(communityDir);
  std::unique_ptr<store::DataDirLock> lock;
  try {
    lock = std::make_unique<store::DataDirLock>(communityDir);
    if (!prepareDataDirectory(ws, *lock, *port, startupSteps(session)).ready) return 0;
    // Step 8: the automatic backup on entry.
    config::automaticBackupAt(nullptr, *port, ws, "E");
  } catch (...) {
    app.fail(std::current_exception());
  }

  // Steps 9 to 14: the window.
  earlyKeys.reset();
  MainWindow window(
      session, *port,
      [&] { return SALIDA(*port, ws, session, [&] { config::automaticBackupAt(nullptr, *port, ws, "S"); }); },
      background,
      windowScreens(session, *port, ws, *lock));
  if (auto* qtPort = dynamic_cast<ui::QtPort*>(port.get())) {
    qtPort->setNoticeSink([&window](const QString& text) { window.statusBar()->showMessage(text, 4000); });
  }
  window.showMaximized();
  if (testAnswers) {
    scheduleTestCloses(window, testAnswers->size());
  } else {
    scheduleLogin(window, *port, ws, session);
  }
  const int code = app.exec();
  printCalls();
  return code;
}

}  // namespace canalix::shell
