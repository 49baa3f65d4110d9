// The configuration record's rules without a window: first values, the
// surcharge clean-up of saving, the enabling and input rules, the unit words,
// the months check, the ACero warning, and saving against another copy of the
// program holding the record.
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "ui/scripted_port.h"

namespace canalix::config {
namespace {

using testing::ConfigDir;

// Any wait the save would make between lock attempts returns at once, so a held record fails
// without delay.
const store::Sleeper kNoWait = [](std::chrono::milliseconds) {};

// Character fields read back padded with spaces to their width. The width given must be at least
// the text's length.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The record CREAFI writes holds these values, with text fields padded to their widths.
TEST_F(ConfigDir, AFreshRecordHoldsTheFirstValues) {
  const Settings s = readSettings(configurationRecord(*ws));
  EXPECT_EQ(s.text("CoNombre"), padded("COMUNIDAD DE REGANTES DE PRUEBA", 45));
  EXPECT_EQ(s.text("CoCif"), "B11111111");
  EXPECT_EQ(s.text("CoCpostal"), "18600");
  EXPECT_EQ(s.text("CoLoca"), padded("MOTRIL", 20));
  EXPECT_EQ(s.text("CoProvin"), padded("GRANADA", 15));
  EXPECT_EQ(s.text("UnidadSu"), padded("marjales", 10));
  EXPECT_EQ(s.choice("Contador"), 1);
  EXPECT_EQ(s.choice("CoAB"), 1);
  // Everything else starts blank, zero or false.
  for (std::string_view name : {"Cpostal", "CoDomi", "CoCuen1", "Adicio3Ano"})
    EXPECT_EQ(output::ALLTRIM(s.text(name)), "") << name;
  for (std::string_view name : {"ContadorSi", "Meses", "Derechos", "PrecioSA", "SinRConR", "Equim2"})
    EXPECT_EQ(s.number(name), 0) << name;
  for (std::string_view name : {"Porcentaje", "ACero", "AutoVoto"}) EXPECT_FALSE(s.logical(name)) << name;
}

// Each editable field must exist in the FRECU2 catalogue and sit on one of pages 1 to 5. The
// lookup of "cocuen2" succeeds, so case is ignored there.
TEST(FrecuFields, EveryFieldIsInTheRecordWithItsPicture) {
  const store::CatalogueTable* table = store::findTable("FRECU2");
  ASSERT_NE(table, nullptr);
  for (const FrecuField& f : frecuFields()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_GE(table->fieldIndex(f.name), 0);
    EXPECT_GE(f.page, 1);
    EXPECT_LE(f.page, 5);
  }
  EXPECT_EQ(findFrecuField("cocuen2")->picture, "99999999999999999999");
  EXPECT_EQ(findFrecuField("Rutazip"), nullptr);  // edited by the backups, not here
}

// Saving keeps only the percentages the choice uses. Choice 3 with 5, 6 and 7 keeps 6 and 7 and
// clears 5. If a needed percentage is 0, the choice falls back to 0 and all three are cleared.
TEST(FrecuRules, SurchargeIsMadeConsistentOnSaving) {
  struct Case {
    const char* why;
    int choice, p1, p2, p3;
    int savedChoice, saved1, saved2, saved3;
  };
  const std::vector<Case> cases = {
      {"no surcharge clears all three", 0, 5, 6, 7, 0, 0, 0, 0},
      {"1 reads as no surcharge", 1, 5, 6, 7, 1, 0, 0, 0},
      {"one percentage keeps the first", 2, 5, 6, 7, 2, 5, 0, 0},
      {"one percentage of 0 is no surcharge", 2, 0, 6, 7, 0, 0, 0, 0},
      {"two percentages keep the second and third", 3, 5, 6, 7, 3, 0, 6, 7},
      {"only the first of two filled is no surcharge", 3, 5, 6, 0, 0, 0, 0, 0},
      {"only the second of two filled is no surcharge", 3, 5, 0, 7, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Settings s;
    s.set("SinRConR", double(c.choice));
    s.set("PorRe1", double(c.p1));
    s.set("PorRe2", double(c.p2));
    s.set("PorRe3", double(c.p3));
    makeSurchargeConsistent(s);
    EXPECT_EQ(s.choice("SinRConR"), c.savedChoice);
    EXPECT_EQ(s.number("PorRe1"), c.saved1);
    EXPECT_EQ(s.number("PorRe2"), c.saved2);
    EXPECT_EQ(s.number("PorRe3"), c.saved3);
  }
}

// Contador 2 enables consumption. CoAB 1 adds the single-excess fields, and CoAB 2 the block ones.
// The percent caption needs CoAB 2 and Porcentaje together.
TEST(FrecuRules, EnablingOfTheTariffPage) {
  struct Case {
    int contador, coAB;
    bool porcentaje;
    Page3Enabling expected;  // consumption, single excess, block excess, percent caption
  };
  const std::vector<Case> cases = {
      {1, 1, false, {false, false, false, false}},
      {1, 2, true, {false, false, false, false}},  // no meters: nothing of the consumption
      {0, 2, true, {false, false, false, false}},
      {2, 1, false, {true, true, false, false}},
      {2, 1, true, {true, true, false, false}},
      {2, 2, false, {true, false, true, false}},
      {2, 2, true, {true, false, true, true}},
      {2, 0, true, {true, false, false, false}},  // neither tariff type chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.contador << "/" << c.coAB << "/" << c.porcentaje);
    EXPECT_EQ(ACTIVADATOS(c.contador, c.coAB, c.porcentaje), c.expected);
  }
}

TEST(FrecuRules, FieldsAcceptInputOnlyUnderTheirChoice) {
  struct Case {
    const char* field;
    int contador, coAB, sinRConR;
    bool autoVoto;
    bool accepts;
  };
  // For example, PorRe1 takes input under surcharge choice 2 but not 3, and PorRe2 under 3. Meses
  // and Derechos always accept input.
  const std::vector<Case> cases = {
      {"PrecioSA", 2, 1, 0, false, true},   {"PrecioSA", 2, 2, 0, false, false},
      {"PrecioSA", 1, 1, 0, false, false},  {"HastaxmB", 2, 2, 0, false, true},
      {"PrecioSB1", 2, 1, 0, false, false}, {"PrecioSB2", 1, 2, 0, false, false},
      {"PrecioSB2", 2, 2, 0, false, true},  {"PorRe1", 1, 1, 2, false, true},
      {"PorRe1", 1, 1, 3, false, false},    {"PorRe2", 1, 1, 3, false, true},
      {"PorRe3", 1, 1, 2, false, false},    {"PorRe3", 1, 1, 0, false, false},
      {"Equim2", 1, 1, 0, false, false},    {"Votos2", 1, 1, 0, true, true},
      {"Desde2m2", 1, 1, 0, true, true},    {"AutoVoto", 1, 1, 0, false, true},
      {"Meses", 1, 1, 0, false, true},      {"Derechos", 1, 1, 0, false, true},  // disabled, not read-only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Settings s;
    s.set("Contador", double(c.contador));
    s.set("CoAB", double(c.coAB));
    s.set("SinRConR", double(c.sinRConR));
    s.set("AutoVoto", c.autoVoto);
    EXPECT_EQ(acceptsInput(c.field, s), c.accepts);
  }
}

TEST(FrecuRules, UnitWordsFollowTheMeteredUnit) {
  struct Case {
    int contadorSi;
    UnitWords words;
  };
  const UnitWords cubic{"m3", "Precio m3 consumido", "Precio m3 sobrepasado", "m3 sobrepas."};
  // ContadorSi 0 and 1 both give the cubic-metre words; 2 gives kWh and 3 gives hours.
  const std::vector<Case> cases = {
      {0, cubic},
      {1, cubic},
      {2, {"kWh", "Precio kWh consumido", "Precio kWh sobrepasado", "kWh sobrepas."}},
      {3, {"horas", "Precio hora consumida", "Precio hora sobrepasada", "h. sobrepas."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contadorSi);
    EXPECT_EQ(CAMBIALITERAL(c.contadorSi), c.words);
  }
}

TEST(FrecuRules, MonthsLieBetweenOneAndTwelve) {
  const std::vector<std::pair<double, bool>> cases = {{0, false}, {1, true},   {6, true},
                                                      {12, true}, {13, false}, {-1, false}};
  // Zero and 13 are refused, so the accepted range is 1 to 12 inclusive.
  for (const auto& [months, accepted] : cases) EXPECT_EQ(monthsAccepted(months), accepted) << months;
}

TEST(FrecuRules, TickingAceroWarnsAndUntickingSaysNothing) {
  ui::ScriptedPort port;
  // Unticking shows nothing. Ticking shows one box whose text must match exactly, line breaks
  // included.
  AVISO(port, false);
  EXPECT_TRUE(port.calls().empty());
  AVISO(port, true);
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].title, "Aviso");
  EXPECT_EQ(port.calls()[0].text,
            "        ¡¡¡ Atención  !!!\r\n\r\n"
            "Al marcar esta opción, después de emitir los recibos del periodo que se trate,\r\n"
            "las lecturas últimas NO PASARÁN a las lecturas anteriores, y ambas quedarán a cero.");
}

TEST_F(ConfigDir, SavingWritesEveryFieldAndCleansTheSurcharge) {
  Settings s = readSettings(configurationRecord(*ws));
  s.set("CoNombre", padded("COMUNIDAD NUEVA", 45));
  // With meters off, PrecioC and HastaxmB are still saved as given. Surcharge choice 3 clears
  // PorRe1 and keeps PorRe2 and PorRe3.
  s.set("Contador", 1.0);  // meters off: the consumption fields keep their values
  s.set("Derechos", 0.0);
  s.set("PrecioC", 0.35);
  s.set("HastaxmB", 50.0);
  s.set("Meses", 2.0);
  s.set("SinRConR", 3.0);
  s.set("PorRe1", 4.0);
  s.set("PorRe2", 5.0);
  s.set("PorRe3", 10.0);
  s.set("ACero", true);
  s.set("Votos2", 3.0);
  ui::ScriptedPort port;
  ASSERT_TRUE(saveSettings(port, configurationRecord(*ws), s, kNoWait));
  EXPECT_TRUE(port.calls().empty());

  EXPECT_EQ(textOnDisk("CoNombre"), padded("COMUNIDAD NUEVA", 45));
  EXPECT_EQ(numberOnDisk("Contador"), 1);
  EXPECT_EQ(numberOnDisk("Derechos"), 0);  // unlimited is 9999 only in the receipts
  EXPECT_EQ(numberOnDisk("PrecioC"), 0.35);
  EXPECT_EQ(numberOnDisk("HastaxmB"), 50);
  EXPECT_EQ(numberOnDisk("Meses"), 2);
  EXPECT_EQ(numberOnDisk("SinRConR"), 3);
  EXPECT_EQ(numberOnDisk("PorRe1"), 0);
  EXPECT_EQ(numberOnDisk("PorRe2"), 5);
  EXPECT_EQ(numberOnDisk("PorRe3"), 10);
  EXPECT_TRUE(logicalOnDisk("ACero"));
  EXPECT_EQ(numberOnDisk("Votos2"), 3);
  // Fields other screens own are left as they were.
  EXPECT_EQ(textOnDisk("CoFirma"), padded("EL PRESIDENTE", 20));
  // The program's own open area sees the cleaned PorRe1 too, not only a reader from disk.
  EXPECT_EQ(readSettings(configurationRecord(*ws)).number("PorRe1"), 0);
}

// While another process holds the record locked, saving sounds 400 then 200, shows one message and
// leaves the file's bytes unchanged. The holder, once released, exits with 0.
TEST_F(ConfigDir, ARecordHeldByAnotherCopyGivesTwoTonesAndWritesNothing) {
  const std::string before = bytes("FRECU2.DBF");
  std::unique_ptr<canalix::testing::Child> child = recordHolder();
  Settings s = readSettings(configurationRecord(*ws));
  s.set("CoNombre", padded("OTRA", 45));
  ui::ScriptedPort port;
  EXPECT_FALSE(saveSettings(port, configurationRecord(*ws), s, kNoWait));
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text,
            "No es posible la modificación;inténtelo más tarde, por favor.");
  child->signalChild();
  EXPECT_EQ(child->wait(), 0);
  EXPECT_EQ(bytes("FRECU2.DBF"), before);
}

// On an empty table every setting reads blank, and saving appends the missing record.
TEST_F(ConfigDir, ATableThatLostItsRecordGetsItBackOnSaving) {
  ws->DBCLOSEALL();
  std::filesystem::remove(dir / "FRECU2.DBF");
  ws->DBCREATE("FRECU2.DBF", store::catalogueStructure("FRECU2"));
  ASSERT_TRUE(ws->DBUSEAREA(true, "FRECU2.DBF", "FRECU2", true));
  Settings s = readSettings(configurationRecord(*ws));  // all blank
  EXPECT_EQ(s.choice("Contador"), 0);
  s.set("Meses", 1.0);
  ui::ScriptedPort port;
  ASSERT_TRUE(saveSettings(port, configurationRecord(*ws), s, kNoWait));
  EXPECT_EQ(ws->area("FRECU2").LASTREC(), 1u);
  EXPECT_EQ(numberOnDisk("Meses"), 1);
}

TEST_F(ConfigDir, TypedReadersGiveTheOtherScreensTheirGroups) {
  store::WorkArea& r = configurationRecord(*ws);
  ASSERT_TRUE(r.RLOCK());
  r.put("AutoVoto", true);
  r.put("Equim2", 1100.5);
  r.put("Desde1m2", 1.0);
  r.put("Hasta1m2", 5000.0);
  r.put("Votos1", 1.0);
  r.put("Desde2m2", 2500.0);
  r.put("Votos2", 2.0);
  r.put("FechaLec1", store::makeDate(2014, 1, 1));
  r.put("Aviso2", true);
  r.put("ConAviso2", 15.0);
  r.put("Inactivo", true);
  r.DBRUNLOCK();
  r.DBCOMMIT();
  // DBGOBOTTOM followed by DBSKIP leaves the area past the last record.
  r.DBGOBOTTOM();
  r.DBSKIP();  // readers find the record wherever the area stands

  const VoteRule v = readVoteRule(*ws);
  EXPECT_TRUE(v.autoVoto);
  EXPECT_EQ(v.equim2, 1100.5);
  EXPECT_EQ(v.hasta1m2, 5000);
  EXPECT_EQ(v.votos1, 1);
  EXPECT_EQ(v.desde2m2, 2500);
  EXPECT_EQ(v.votos2, 2);
  // Only FechaLec1 was set, so the earlier reading date reads empty.
  EXPECT_EQ(readReadingDates(*ws).last, store::makeDate(2014, 1, 1));
  EXPECT_TRUE(readReadingDates(*ws).previous.empty());
  const ReadingWarnings w = readReadingWarnings(*ws);
  // Only the Aviso2 warning was set, so below is on with limit 15 and above is off. Inactivo gives
  // showInactiveMembers, and the parcels option was not set here.
  EXPECT_FALSE(w.above);
  EXPECT_TRUE(w.below);
  EXPECT_EQ(w.belowLimit, 15);
  EXPECT_TRUE(showInactiveMembers(*ws));
  EXPECT_FALSE(showParcelsWithoutReceipt(*ws));
}

}  // namespace
}  // namespace canalix::config
