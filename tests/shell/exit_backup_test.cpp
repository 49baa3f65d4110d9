// The automatic backup on leaving, run by the exit sequence after the access
// row and before the tables close.
#include <gtest/gtest.h>

#include "common/data_dir.h"
#include "config/backups.h"
#include "shell/salida.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

namespace fs = std::filesystem;

class ExitBackup : public canalix::testing::DataDirTest {};

TEST_F(ExitBackup, LeavingWithExitTickedAndNoQuestionMakesTheArchive) {
  const fs::path target = dir.string() + "-auto";
  fs::create_directory(target);
  setConfig([&](store::WorkArea& f) {
    f.put("RutaZipA", target.string());
    f.put("AlSalir", true);
    f.put("Preguntar", false);
  });
  const Session session = startSession(1, nullptr);
  const auto exitBackup = [&](ui::UiPort& port) {
    return [&] {
      const config::AutoSettings s = config::readAutoSettings(*ws);
      EXPECT_EQ(ws->area("ACCESOS").LASTREC(), 1u);  // the access row is written first
      config::COPIASAUTO(port, *ws, s.atStart, s.atExit, s.ask, "S", {});
    };
  };
  {
    ui::ScriptedPort port;
    port.answer(false);
    EXPECT_FALSE(SALIDA(port, *ws, session, exitBackup(port)));
    EXPECT_TRUE(fs::is_empty(target));
  }
  ui::ScriptedPort port;
  port.answer(true);
  EXPECT_TRUE(SALIDA(port, *ws, session, exitBackup(port)));
  const fs::path made =
      target / (config::automaticArchiveStem("COMUNIDAD DE REGANTES DE PRUEBA", store::today(), "S") + ".zip");
  EXPECT_TRUE(fs::exists(made));
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);  // only "¿ Desea salir de Canalix ?"
  EXPECT_EQ(ws->find("SOCIOS"), nullptr);                        // every table closed at the end
  fs::remove_all(target);
}

}  // namespace
}  // namespace canalix::shell
