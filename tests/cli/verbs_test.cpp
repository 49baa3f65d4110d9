// canalix-cli's verbs on real directories named every way a user names them
// (relative, absolute, through "." and ".."): dump in an order and scope,
// append and copy round trips in both text forms, check catching what is
// wrong, UTF-8 on the terminal, and append beside a running copy.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "common/child_process.h"
#include "common/record_holder.h"
#include "store/data_dir_lock.h"
#include "store/julian.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"

namespace canalix {
namespace {

namespace fs = std::filesystem;
using testing::cli;
using testing::run;

struct Member {
  const char* numSocio;
  const char* nombre;  // Windows-1252, as the table holds it
  double superficie;
  int pago;
  bool inactivo;
  int mandateYear;  // 0: no date
};

// Names with the letters a Spanish table holds in Windows-1252.
const std::vector<Member> kMembers = {
    {"   1", "IBA\xD1" "EZ ROSA, DO\xD1" "A", 12.5, 2, false, 2013},
    {"   2", "G\xD3MEZ L\xD3PEZ JUAN", 0, 1, true, 0},
    {"   3", "ZURITA PE\xD1" "A LUIS", 1234.56, 3, false, 2014},
    {"  12", "ALBA\xD1IL S.L.", 7.25, 2, false, 2012},
};

class Verbs : public store::testing::ScratchDir {
 protected:
  // canalix-cli run in the working directory `cwd`.
  static testing::RunResult runIn(const fs::path& cwd, const std::string& args) {
    return run("cd '" + cwd.string() + "' && " + cli(args));
  }

  // A data directory made by init, with the members above in SOCIOS.
  void makeData(const fs::path& data) {
    ASSERT_EQ(run(cli("init " + data.string())).exitCode, 0);
    store::Workspace ws(data);
    ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true));
    store::WorkArea& socios = ws.area("SOCIOS");
    for (const Member& m : kMembers) {
      ASSERT_TRUE(socios.DBAPPEND());
      socios.put("NumSocio", std::string(m.numSocio));
      socios.put("Nombre", std::string(m.nombre));
      socios.put("Superficie", m.superficie);
      socios.put("Pago", double(m.pago));
      socios.put("Inactivo", m.inactivo);
      if (m.mandateYear) socios.put("FMandato", store::makeDate(m.mandateYear, 3, 14));
      socios.DBRUNLOCK();
    }
  }

  static std::string fileBytes(const fs::path& p) { return testing::readFile(p); }

  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The same directory named from several working directories.
struct Naming {
  const char* label;
  fs::path cwd;
  std::string name;
};

std::vector<Naming> namings(const fs::path& root) {
  fs::create_directories(root / "otra");
  return {
      {"relative", root, "datos"},
      {"dot-relative", root, "./datos"},
      {"trailing dot", root, "datos/."},
      {"through ..", root / "otra", "../datos"},
      {"the working directory", root / "datos", "."},
      {"absolute", "/", (root / "datos").string()},
  };
}

TEST_F(Verbs, DemoMakesARelativeDirectoryAndEveryVerbWorksWhateverTheNaming) {
  // demo makes the directory it is named, relative to where it runs.
  const auto demo = runIn(dir, "demo datos");
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  ASSERT_TRUE(fs::is_directory(dir / "datos"));
  for (const Naming& n : namings(dir)) {
    SCOPED_TRACE(n.label);
    const auto check = runIn(n.cwd, "check " + n.name);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(count(check.out, "correcta"), 14) << check.out;
    EXPECT_EQ(count(check.out, "SOCIOS.DBF: correcta, 300 registros; índice SOCIOS.CDX correcto, 5 etiquetas\n"), 1)
        << check.out;

    const auto dump = runIn(n.cwd, "dump " + n.name + " SOCIOS --order NUMSOCIO --scope '   1' '   3'");
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(count(dump.out, "\n"), 4) << dump.out;  // the heading and members 1 to 3
    EXPECT_EQ(dump.out.find(" ,\"   1\","), dump.out.find('\n') + 1) << dump.out;

    const fs::path text = dir / "socios.txt";
    const auto copy = runIn(n.cwd, "copy " + n.name + " SOCIOS " + text.string() + " --sdf");
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_EQ(copy.out, "300 registros copiados de SOCIOS.DBF\n");
    fs::remove(text);
  }
  // The verbs that change the directory, once each way.
  const auto reorganize = runIn(dir / "otra", "reorganize ../datos");
  EXPECT_EQ(reorganize.exitCode, 0) << reorganize.err;
  const auto init = runIn(dir / "datos", "init .");
  EXPECT_EQ(init.exitCode, 0) << init.err;
  EXPECT_EQ(init.out, "");  // nothing missing after the reorganisation
  std::ofstream(dir / "uno.csv", std::ios::binary) << "\"9999\",1,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"NUEVO\"\r\n";
  const auto append = runIn(dir, "append datos SOCIOS uno.csv --delimited");
  EXPECT_EQ(append.exitCode, 0) << append.err;
  EXPECT_EQ(append.out, "1 registro añadido a SOCIOS.DBF\n");
  const auto found = runIn(dir, "dump datos SOCIOS --order 2 --scope 9999 9999");
  EXPECT_NE(found.out.find(",\"NUEVO\","), std::string::npos) << found.out;
  EXPECT_EQ(runIn(dir, "check datos").exitCode, 0);
}

TEST_F(Verbs, InitMakesARelativeDirectoryWithItsIndexes) {
  const auto r = runIn(dir, "init nueva");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "nueva" / "SOCIOS.CDX"));
  const auto check = runIn(dir, "check nueva SOCIOS");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "SOCIOS.DBF: correcta, 0 registros; índice SOCIOS.CDX correcto, 5 etiquetas\n");
}

// copy writes the records, append reads them into another directory, and a
// second copy gives the same bytes: in every text form, to and from files
// named relative to the working directory or absolute.
TEST_F(Verbs, AppendAndCopyRoundTripInBothForms) {
  makeData(dir / "datos");
  // Without a quote character leading blanks are not data ("   1" reads
  // "1"): those forms are only written here.
  struct Case {
    const char* form;
    const char* fileName;
    bool absolute;
    const char* firstLineStart;  // null: a round trip
  } cases[] = {
      {"--sdf", "socios.txt", false, nullptr},
      {"--sdf", "socios2.txt", true, nullptr},
      {"--delimited", "socios.csv", false, nullptr},
      {"--delimited \"'\"", "socios.quote", true, nullptr},
      {"--delimited PIPE", "socios.pipe", true, "   1|0||||||||IBA\xD1" "EZ ROSA, DO\xD1" "A||"},
      {"--delimited TAB", "socios.tab", false, "   1\t0\t\t\t\t\t\t\t\tIBA\xD1" "EZ"},
  };
  const std::string source = runIn(dir, "dump datos SOCIOS").out;
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string target = "copia" + std::to_string(++made);
    ASSERT_EQ(run(cli("init " + (dir / target).string())).exitCode, 0);
    const std::string file = c.absolute ? (dir / c.fileName).string() : std::string(c.fileName);
    const auto out = runIn(dir, "copy datos SOCIOS " + file + " " + c.form);
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.out, "4 registros copiados de SOCIOS.DBF\n");
    const std::string text = fileBytes(dir / c.fileName);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\x1A');
    EXPECT_EQ(count(text, "\r\n"), 4);
    EXPECT_NE(text.find("DO\xD1" "A"), std::string::npos) << "the table's own bytes";
    if (c.firstLineStart) {
      EXPECT_EQ(text.rfind(c.firstLineStart, 0), 0u) << text;
      continue;
    }

    const auto in = runIn(dir, "append " + target + " SOCIOS " + file + " " + c.form);
    ASSERT_EQ(in.exitCode, 0) << in.err;
    EXPECT_EQ(in.out, "4 registros añadidos a SOCIOS.DBF\n");
    const auto again = runIn(dir, "copy " + target + " SOCIOS again.txt " + c.form);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(fileBytes(dir / "again.txt"), text);

    // The values came back (a field never written reads 0 or F and is now
    // written so), and every order holds them.
    EXPECT_EQ(runIn(dir, "dump " + target + " SOCIOS").out, source);
    const auto check = runIn(dir, "check " + target + " SOCIOS");
    EXPECT_EQ(check.exitCode, 0) << check.out;
  }
  // The fixed form is the record, every field written, without its deletion flag.
  const std::string sdf = fileBytes(dir / "socios.txt");
  EXPECT_EQ(sdf.substr(0, sdf.find("\r\n")), recordBytes("copia1/SOCIOS.DBF", 1).substr(1));
}

TEST_F(Verbs, AppendStopsBeforeALineThatDoesNotFitAndAddsNothing) {
  makeData(dir / "datos");
  const std::string before = bytes("datos/SOCIOS.DBF");
  const std::string beforeIndex = bytes("datos/SOCIOS.CDX");
  // Superficie is N 7.2: 123456.78 needs nine characters.
  std::ofstream(dir / "mal.csv", std::ios::binary) << "\"0100\",1,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"BIEN\"\r\n"
                                                   << "\"0101\",1,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"BIEN\"\r\n";
  {
    std::ofstream add(dir / "mal.csv", std::ios::binary | std::ios::app);
    add << "\"0102\",1";
    for (int i = 0; i < 28; ++i) add << ",";
    add << "123456.78\r\n";
  }
  const auto r = runIn(dir, "append datos SOCIOS mal.csv --delimited");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("línea 3: el número 123456.78 no cabe en el campo SUPERFICIE (7 caracteres); "
                       "no se ha añadido ningún registro"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(bytes("datos/SOCIOS.DBF"), before);
  EXPECT_EQ(bytes("datos/SOCIOS.CDX"), beforeIndex);
}

TEST_F(Verbs, TransferErrorsAreRefusedInSpanish) {
  makeData(dir / "datos");
  const std::string before = bytes("datos/SOCIOS.DBF");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"copy datos SOCIOS datos/RECIBOS.DBF --sdf", "no puede llamarse como una tabla o un índice"},
      {"copy datos SOCIOS socios.txt", "uso: canalix-cli copy DIRECTORIO TABLA ARCHIVO --sdf|--delimited"},
      {"copy datos SOCIOS socios.txt --sdf PIPE", "uso: canalix-cli copy"},
      {"copy datos NADA socios.txt --sdf", "no existe la tabla NADA.DBF"},
      {"copy datos SOCIOS no/socios.txt --sdf", "no existe el directorio"},
      {"append datos SOCIOS falta.txt --sdf", "no existe el archivo falta.txt"},
      {"append nada SOCIOS falta.txt --sdf", "no existe el directorio nada"},
      {"dump datos SOCIOS --order 6", "la tabla SOCIOS.DBF no tiene el orden 6; sus órdenes van del 1 al 5"},
      {"dump datos SOCIOS --order NADA", "no tiene el orden NADA"},
      {"dump datos SOCIOS --scope A B", "indique también --order"},
      {"dump datos FRECU2 --order 1", "la tabla FRECU2.DBF no tiene índice"},
      {"dump datos SOCIOS --order 2 --scope A", "uso: canalix-cli dump"},
      {"check", "uso: canalix-cli check DIRECTORIO [TABLA]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = runIn(dir, c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(bytes("datos/SOCIOS.DBF"), before);
  EXPECT_TRUE(fs::exists(dir / "datos" / "RECIBOS.DBF"));

  // Shared without its index an append would lock where the program does not look.
  fs::remove(dir / "datos" / "SOCIOS.CDX");
  std::ofstream(dir / "uno.txt", std::ios::binary) << "   7\r\n";
  const auto r = runIn(dir, "append datos SOCIOS uno.txt --sdf");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("falta el índice de la tabla SOCIOS.DBF; canalix-cli init datos lo construye"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(bytes("datos/SOCIOS.DBF"), before);
}

TEST_F(Verbs, DumpInAnOrderWithinItsScope) {
  makeData(dir / "datos");
  struct Case {
    std::string options;
    std::vector<std::string> numbers;  // NumSocio of the lines, in order
  } cases[] = {
      {"", {"   1", "   2", "   3", "  12"}},
      {"--order NOMBRE", {"  12", "   2", "   1", "   3"}},
      {"--order 1 --scope 'ALBA' 'IBA'", {"  12", "   2", "   1"}},
      {"--order nombre --scope 'IBAÑ' 'ZURITA PEÑA'", {"   1", "   3"}},  // typed in UTF-8
      // PAGO, descending: equal keys too come in reverse record order.
      {"--order 5", {"   3", "  12", "   1", "   2"}},
      {"--order PAGO --scope 2 2", {"  12", "   1"}},
      {"--scope '  12' '   1' --order 2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const auto r = runIn(dir, "dump datos SOCIOS " + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> numbers;
    for (size_t at = r.out.find('\n'); at + 1 < r.out.size(); at = r.out.find('\n', at + 1))
      numbers.push_back(r.out.substr(at + 4, 4));
    EXPECT_EQ(numbers, c.numbers) << r.out;
  }
  // A date order takes its scope as YYYYMMDD.
  {
    store::Workspace ws(dir / "datos");
    ASSERT_TRUE(ws.DBUSEAREA(true, "CAJA.DBF", "CAJA", true));
    store::WorkArea& caja = ws.area("CAJA");
    for (int day : {3, 14, 28}) {
      ASSERT_TRUE(caja.DBAPPEND());
      caja.put("Fecha", store::makeDate(2014, 3, day));
      caja.put("Concepto", "D\xCD" "A " + std::to_string(day));
      caja.DBRUNLOCK();
    }
  }
  const auto dates = runIn(dir, "dump datos CAJA --order FECHA2 --scope 20140310 20140331");
  ASSERT_EQ(dates.exitCode, 0) << dates.err;
  EXPECT_EQ(dates.out.substr(dates.out.find('\n') + 1),
            " ,20140314,\"DÍA 14\",\"\",0.00,0\n ,20140328,\"DÍA 28\",\"\",0.00,0\n");
  const auto bad = runIn(dir, "dump datos CAJA --order FECHA2 --scope 2014 20140331");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("el ámbito 2014 no es una fecha AAAAMMDD"), std::string::npos) << bad.err;
}

// A bit of a leaf page changed under the program's feet: one key of the
// NOMBRE tag no longer is the one its record gives.
TEST_F(Verbs, CheckCatchesADamagedTagAndExitsNonZero) {
  makeData(dir / "datos");
  std::string index = bytes("datos/SOCIOS.CDX");
  const std::string name = "ZURITA PE\xD1" "A LUIS";
  ASSERT_EQ(count(index, name), 1);  // the other tags do not hold names
  index[index.find(name) + 7] = 'X';
  writeBytes("datos/SOCIOS.CDX", index);

  const auto one = runIn(dir, "check datos SOCIOS");
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_NE(one.out.find("SOCIOS.DBF: etiqueta NOMBRE, claves que faltan: 1 (el primero, registro 3 clave "
                         "\"ZURITA PEÑA LUIS"),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("SOCIOS.DBF: etiqueta NOMBRE, claves que sobran: 1"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("correcta"), std::string::npos) << one.out;
  EXPECT_NE(one.err.find("se han encontrado 2 problemas"), std::string::npos) << one.err;

  // Every table when none is named: the others are right, the whole is not.
  const auto all = runIn(dir, "check datos");
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_EQ(count(all.out, ": correcta"), 13) << all.out;
  EXPECT_EQ(count(all.out, "SOCIOS.DBF: etiqueta NOMBRE"), 2) << all.out;
}

TEST_F(Verbs, CheckNamesWhatIsMissingOrUnreadable) {
  makeData(dir / "datos");
  fs::remove(dir / "datos" / "PARCELAS.CDX");
  fs::remove(dir / "datos" / "CODIGOS.DBF");
  std::string gastos = bytes("datos/GASTOS.CDX");
  std::fill(gastos.begin(), gastos.begin() + 16, '\xFF');
  writeBytes("datos/GASTOS.CDX", gastos);
  const auto r = runIn(dir, "check datos");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("PARCELAS.DBF: falta el índice PARCELAS.CDX\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CODIGOS.DBF: no existe\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GASTOS.DBF: error 32/1012"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, ": correcta"), 11) << r.out;
  EXPECT_NE(r.err.find("se han encontrado 3 problemas"), std::string::npos) << r.err;

  // A table of no catalogue, without index, is only read.
  {
    store::Workspace ws(dir / "datos");
    ws.DBCREATE("LIBRE.DBF", {{"Texto", 'C', 5, 0}});
  }
  const auto free = runIn(dir, "check datos libre");
  EXPECT_EQ(free.exitCode, 0) << free.out << free.err;
  EXPECT_EQ(free.out, "libre.DBF: correcta, 0 registros, sin índice\n");
}

TEST_F(Verbs, DumpAndCheckWriteUtf8ToATerminal) {
  makeData(dir / "datos");
  // script(1) gives the command a real terminal.
  const auto r = run("script -qec \"" + cli("dump " + (dir / "datos").string() + " SOCIOS") + "\" /dev/null");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("IBAÑEZ ROSA, DOÑA"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"GÓMEZ LÓPEZ JUAN\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\xD1'), std::string::npos) << "no byte of Windows-1252 left";
  const auto check = run("script -qec \"" + cli("check " + (dir / "datos").string() + " SOCIOS") + "\" /dev/null");
  EXPECT_NE(check.out.find("índice SOCIOS.CDX correcto"), std::string::npos) << check.out;
}

// The program open elsewhere: a member locked in its screen, the table shared.
TEST_F(Verbs, AppendRunsBesideARunningCopyAndKeepsItsOrders) {
  makeData(dir / "datos");
  auto holder = testing::recordHolder(dir / "datos", "SOCIOS", 1);
  std::ofstream(dir / "dos.txt", std::ios::binary) << "0050\r\n0051\r\n\x1A";
  const auto r = runIn(dir, "append datos SOCIOS dos.txt --sdf");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 registros añadidos a SOCIOS.DBF\n");
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  // Another copy finds them through its orders.
  store::Workspace ws(dir / "datos");
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true));
  store::WorkArea& socios = ws.area("SOCIOS");
  socios.DBSETORDER(2);
  EXPECT_TRUE(socios.DBSEEK(std::string("0051")));
  EXPECT_EQ(socios.RECNO(), 6u);
  EXPECT_EQ(socios.ORDKEYCOUNT(), 6u);
}

// Another copy holds the table exclusively (building its index): append
// waits, says so, and goes on once the table is free.
TEST_F(Verbs, AppendWaitsForATableAnotherCopyHolds) {
  makeData(dir / "datos");
  canalix::testing::Child other([this](canalix::testing::Child& self) {
    store::Workspace ws(dir / "datos");
    if (!ws.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", false)) return 1;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  other.waitChild();
  std::ofstream(dir / "uno.txt", std::ios::binary) << "0060\r\n";
  FILE* append = popen(("cd '" + dir.string() + "' && " + cli("append datos SOCIOS uno.txt --sdf") + " 2>&1").c_str(),
                       "r");
  ASSERT_NE(append, nullptr);
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, append), nullptr);
  EXPECT_EQ(std::string(line),
            "canalix-cli: otro puesto está usando la tabla SOCIOS.DBF; se espera a que quede libre\n");
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
  ASSERT_NE(fgets(line, sizeof line, append), nullptr);
  EXPECT_EQ(std::string(line), "1 registro añadido a SOCIOS.DBF\n");
  EXPECT_EQ(WEXITSTATUS(pclose(append)), 0);
}

// A number field of a damaged or foreign record holding text that reads as a
// huge value: shown as it is stored, never as whatever lies beside a buffer.
TEST_F(Verbs, DumpShowsANumberNoFieldCouldHoldAsItsStoredText) {
  {
    store::Workspace ws(dir);
    ws.DBCREATE("T.DBF", {{"Importe", 'N', 10, 2}, {"Cuenta", 'N', 8, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", false));
    for (double v : {12.5, 7.0}) {
      ws.current().DBAPPEND();
      ws.current().put("Importe", v);
      ws.current().put("Cuenta", v);
    }
  }
  std::string table = bytes("T.DBF");
  const size_t record = table.size() - 1 - 2 * 19;  // the first of two 19-byte records
  table.replace(record + 1, 10, "     1e300");
  table.replace(record + 11, 8, "-1.5e308");
  writeBytes("T.DBF", table);
  const auto r = run(cli("dump " + dir.string() + " T"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "*,IMPORTE,CUENTA\n ,1e300,-1.5e308\n ,7.00,7\n");
}

// Another copy appends and changes members the whole time: every check sees
// a consistent picture and finds nothing wrong.
TEST_F(Verbs, CheckWhileAnotherCopyWritesReportsNoDamageThatIsNotThere) {
  makeData(dir / "datos");
  canalix::testing::Child writer([this](canalix::testing::Child& self) {
    store::Workspace ws(dir / "datos");
    if (!ws.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) return 1;
    store::WorkArea& socios = ws.area("SOCIOS");
    self.signalParent();
    for (int n = 0;; ++n) {
      if (!socios.DBAPPEND()) continue;
      socios.put("NumSocio", std::to_string(1000 + n % 9000));
      socios.put("Nombre", "SOCIO " + std::to_string(n * 7919 % 10007));
      socios.DBRUNLOCK();
      socios.DBGOTO(uint32_t(1 + n % 4));
      if (socios.RLOCK()) {
        socios.put("Superficie", double(n % 1000));
        socios.DBRUNLOCK();
      }
      // Told to stop by a file the test makes.
      if (n % 20 == 0 && access((dir / "parar").c_str(), F_OK) == 0) return 0;
    }
  });
  writer.waitChild();
  int failed = 0;
  std::string report;
  for (int i = 0; i < 12; ++i) {
    const auto r = run(cli("check " + (dir / "datos").string() + " SOCIOS"));
    if (r.exitCode != 0) {
      ++failed;
      report += r.out + r.err;
    }
  }
  std::ofstream(dir / "parar") << "x";
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(failed, 0) << report;
  EXPECT_EQ(run(cli("check " + (dir / "datos").string() + " SOCIOS")).exitCode, 0);
}

// A copy of the program killed at random moments while it appends members and
// changes others, again and again; after each, the next start (init, as the
// program's start-up) finds every record in every order and no blank record.
TEST_F(Verbs, ACopyKilledWhileWritingLeavesNothingTheNextStartDoesNotMend) {
  makeData(dir / "datos");
  const fs::path datos = dir / "datos";
  uint32_t seed = 20140314;
  int mended = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      store::DataDirLock lock(datos);
      store::Workspace ws(datos);
      if (lock.share() != store::LockResult::kGranted || !ws.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) _exit(1);
      store::WorkArea& socios = ws.area("SOCIOS");
      for (int n = round * 100000;; ++n) {
        if (socios.DBAPPEND()) {
          socios.put("NumSocio", std::to_string(n % 10000));
          socios.put("Nombre", "SOCIO " + std::to_string(n));
          socios.put("Pago", double(1 + n % 3));
          socios.DBRUNLOCK();
        }
        socios.DBGOTO(uint32_t(1 + n % 4));
        if (socios.RLOCK()) {
          socios.put("Nombre", "CAMBIADO " + std::to_string(n));
          socios.DBRUNLOCK();
        }
      }
    }
    seed = seed * 1103515245u + 12345u;
    usleep(useconds_t(1000 * (3 + (seed >> 16) % 40)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

    const auto init = run(cli("init " + datos.string()));
    EXPECT_EQ(init.exitCode, 0) << init.err;
    if (init.out.find("Índice puesto al día: SOCIOS.CDX") != std::string::npos) ++mended;
    const auto check = run(cli("check " + datos.string()));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const auto dump = run(cli("dump " + datos.string() + " SOCIOS"));
    EXPECT_EQ(dump.out.find("\n ,\"\","), std::string::npos) << "a blank live record";
  }
  // Nothing is left of the dead copies' marks.
  for (const auto& entry : fs::directory_iterator(datos))
    EXPECT_NE(entry.path().extension(), ".RUN") << entry.path();
  std::printf("índices puestos al día en %d de 24 arranques\n", mended);
}

}  // namespace
}  // namespace canalix
