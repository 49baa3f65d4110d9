// The reading import: the fixed columns of a line, a CSV of a spreadsheet,
// the reading-number rule, bad files, and the writing of the readings into
// the parcels with the filter on inactive parcels kept through the backup.
#include "billing/readings_import.h"

#include <fstream>

#include "billing/receipt_generation.h"
#include "billing_fixture.h"
#include "output/date_format.h"

namespace canalix::billing::testing {
namespace {

// A line of the reading file: date, hydrant, meter, litres, name, reading number.
std::string prnLine(const std::string& date, const std::string& meter, const std::string& litres, int number,
                    const std::string& name = "GARCIA LOPEZ JUAN") {
  // put takes 1-based inclusive columns, cuts the value to the width and pads numbers on the left
  // and text on the right. For example, put(111,116,"7",true) writes five spaces and then 7 into
  // the last six columns.
  std::string line(116, ' ');
  auto put = [&](size_t from, size_t to, const std::string& v, bool right) {
    const size_t w = to - from + 1;
    std::string cell = v.substr(0, w);
    cell = right ? std::string(w - cell.size(), ' ') + cell : cell + std::string(w - cell.size(), ' ');
    line.replace(from - 1, w, cell);
  };
  put(1, 10, date, false);
  put(11, 19, "H-1.2", false);
  put(20, 29, meter, false);
  put(30, 44, "12,5", true);
  put(45, 53, litres, true);
  put(59, 85, name, false);
  put(111, 116, std::to_string(number), true);
  return line;
}

// Litres become cubic metres rounded half up: 1234567→1235, 1234499→1234, 1234500→1235. An empty
// value gives 0. "1234,567" is read as 1234.567 litres, giving 1, and 999999999 gives 1000000.
TEST(ReadingLine, FieldsAndCubicMetres) {
  struct Case {
    std::string litres;
    double m3;
  };
  const std::vector<Case> cases = {
      {"1234567", 1235}, {"1234499", 1234}, {"1234500", 1235}, {"0", 0}, {"", 0}, {"1234,567", 1}, {"999999999", 1000000},
  };
  for (const Case& c : cases) {
    const ReadingRow r = readingFromLine(prnLine("15-03-2014", "CZ12345678", c.litres, 7));
    EXPECT_EQ(r.lecturaM3, c.m3) << c.litres;
    EXPECT_EQ(r.contador, "CZ12345678");
    EXPECT_EQ(readingNumber(r), 7);
    EXPECT_EQ(readingDate(r.fecha), store::makeDate(2014, 3, 15));
    // The "12,5" column is kept with its comma turned into a point.
    EXPECT_EQ(r.consumo.find(','), std::string::npos) << "commas are points";
  }
}

TEST(ReadingLine, ShortLinesGarbageAndDates) {
  // A line too short to reach the number column gives reading number 0.
  EXPECT_EQ(readingNumber(readingFromLine("15-03-2014 H1 CZ1")), 0);
  EXPECT_EQ(readingFromLine("").lecturaM3, 0);
  std::string garbage;
  // 300 bytes of every kind: the first field is kept to at most 127 characters, with no control
  // characters.
  for (int i = 0; i < 300; ++i) garbage.push_back(char(i * 37));
  const ReadingRow g = readingFromLine(garbage);
  EXPECT_LE(g.campo0.size(), 127u);
  for (char c : g.campo0) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  // Impossible days, months and layouts give an empty date, while a d/m/yy date is accepted.
  for (const char* bad : {"", "31-02-2014", "aa-bb-cccc", "15-13-2014", "15032014", "99999999999-1-1"})
    EXPECT_TRUE(readingDate(bad).empty()) << bad;
  EXPECT_EQ(readingDate("1/7/14"), store::makeDate(2014, 7, 1));
}

// The parcel "1" is looked up as 00001 through the callback. Parcel 9 has no meter, so its row is
// dropped. 1234,567 m³ rounds to 1235, and the number 8 passed in becomes each row's reading
// number.
TEST(ReadingCsv, SemicolonsDecimalCommaWindows1252AndParcelNumbers) {
  // A spreadsheet in Spanish: semicolons, decimal comma, Windows-1252 header.
  const std::string csv = "Parcela;Lectura m3;Fecha;Nombre\r\n1;1234,567;15/03/2014;Pe\xF1" "a\r\n00002;10;15/03/2014;X\r\n9;5;;\r\n";
  const ReadingFile f = readCsvReadings(csv, 8, [](const std::string& p) -> std::optional<std::string> {
    if (p == "00001") return std::string("C-00001");
    if (p == "00002") return std::string("C-00002");
    return std::nullopt;
  });
  ASSERT_EQ(f.rows.size(), 2u) << "an unknown parcel is left out";
  EXPECT_EQ(f.rows[0].contador, "C-00001");
  EXPECT_EQ(f.rows[0].lecturaM3, 1235);
  EXPECT_EQ(readingNumber(f.rows[0]), 8);
  EXPECT_EQ(readingDate(f.rows[0].fecha), store::makeDate(2014, 3, 15));
  // UTF-8 with its mark, commas, quoted decimal comma, litres, a reading-number column.
  const std::string utf8 =
      "\xEF\xBB\xBF" "Contador,Lectura Litros,N\xC3\xBAm.Lectura\n\"CZ1\",\"1234499\",3\nCZ2,1000,4\n";
  // The litres column 1234499 gives 1234 m³; the file's own reading-number column gives 3 and 4
  // even though 0 is passed.
  const ReadingFile u = readCsvReadings(utf8, 0);
  ASSERT_EQ(u.rows.size(), 2u);
  EXPECT_EQ(u.rows[0].lecturaM3, 1234);
  EXPECT_EQ(readingNumber(u.rows[0]), 3);
  EXPECT_EQ(readingNumber(u.rows[1]), 4);
  // Without any recognised column, there are no rows and the problem text is set.
  const ReadingFile none = readCsvReadings("a;b\n1;2\n", 1);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_FALSE(none.problem.empty());
}

// 00002 and the inactive 00003 share meter C-00001 with 00001, and 00002 starts at 100. The filter
// set last hides the inactive parcel.
class ReadingsImport : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    second = addParcel("00002", "   1", 1.0);
    inactive = addParcel("00003", "   1", 1.0);
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBGOTO(inactive);
    ASSERT_TRUE(p.RLOCK());
    p.put("NoRecibo", true);
    p.put("ContadorId", std::string("C-00001"));  // shares the meter of the first
    p.DBRUNLOCK();
    p.DBGOTO(second);
    ASSERT_TRUE(p.RLOCK());
    p.put("ContadorId", std::string("C-00001"));  // two parcels on one meter
    p.put("AntMetros", 100.0);
    p.DBRUNLOCK();
    p.DBCOMMIT();
    p.DBSETORDER(p.orderNumber("NUMPARCELA"));
    applyParcelFilter(p, false);
  }
  std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    const std::filesystem::path f = dir / name;
    std::ofstream(f, std::ios::binary) << text;
    return f;
  }
  uint32_t second = 0, inactive = 0;
};

TEST_F(ReadingsImport, ReadingNumberRuleFileUntouchedAndWrittenIntoVisibleParcels) {
  const std::string text = "Fecha     Hidrante  Contador ...\r\n" + prnLine("15-03-2014", "C-00001", "1234567", 7) +
                           "\r\n" + prnLine("15-03-2014", "C-XXXXX", "5000", 7) + "\r\n";
  const std::filesystem::path file = writeFile("LECT.PRN", text);
  // The file is made read-only so that any write to it would fail.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  // The file's lines carry number 7, so asking for 8 takes none of them.
  auto table = importReadings(port, *ws, {dir, "LECT.PRN", 8}, noWait);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count(), 0u) << "reading number 8 takes nothing of a file of number 7";
  table = importReadings(port, *ws, {dir, "LECT.PRN", 7}, noWait);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count(), 2u) << "the header line carries no number";
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the user's file is never written";
  // The reading number asked for is stored in FRECU2, padded to four characters.
  EXPECT_EQ(read("FRECU2", 1)->getText("NLectura"), "   7");

  port.clear();
  port.answer(true);  // grabar
  // The writing returns 2. Both visible parcels on C-00001 get 1235, so 00002's consumption is
  // 1235−100 = 1135. The hidden inactive parcel keeps 0, and C-XXXXX matches no parcel.
  const std::optional<int> written = GRABARLECTURAS(port, *ws, *table, 7, {}, noWait);
  ASSERT_EQ(written, 2) << port.dump();
  EXPECT_EQ(read("PARCELAS", parcel)->getNumber("ActMetros"), 1235);
  EXPECT_EQ(read("PARCELAS", parcel)->getDate("ActFecha"), store::makeDate(2014, 3, 15));
  EXPECT_EQ(read("PARCELAS", second)->getNumber("ActMetros"), 1235) << "both parcels of one meter";
  EXPECT_EQ(read("PARCELAS", second)->getNumber("Consumo"), 1135);
  EXPECT_EQ(read("PARCELAS", inactive)->getNumber("ActMetros"), 0) << "hidden inactive parcel untouched";
  // The inactive-parcel filter is in place again after the writing.
  EXPECT_EQ(ws->area("PARCELAS").filterText(), "!PARCELAS->NoRecibo") << "the filter survives";
  EXPECT_NE(port.dump().find("Se han anotado un total de    2 lecturas"), std::string::npos) << port.dump();
}

TEST_F(ReadingsImport, NotFoundMissingFileEmptyFolderAndRefusal) {
  // Neither meter in the file, OTRO or empty, belongs to a parcel.
  writeFile("L.PRN", prnLine("15-03-2014", "OTRO", "5000", 1) + "\n" + prnLine("15-03-2014", "", "7000", 1) + "\n");
  auto table = importReadings(port, *ws, {dir, "L.PRN", 1}, noWait);
  ASSERT_TRUE(table);
  port.clear();
  port.answer(false);
  // Refusing the question returns no count, and the question defaults to No. Accepting writes 0
  // and reports the parcel meter that was not found.
  EXPECT_EQ(GRABARLECTURAS(port, *ws, *table, 1, {}, noWait), std::nullopt);
  EXPECT_EQ(port.calls().back().defaultAnswer, ui::DefaultAnswer::kNo);
  port.answer(true);
  EXPECT_EQ(GRABARLECTURAS(port, *ws, *table, 1, {}, noWait), 0);
  EXPECT_NE(port.dump().find("Contador de parcela no encontrado en lecturas : C-00001  -  "), std::string::npos);
  // A missing file gives an empty table, but an empty folder gives no table and the kNoReadingFile
  // message.
  EXPECT_EQ(importReadings(port, *ws, {dir, "NOEXISTE.PRN", 1}, noWait)->count(), 0u);
  port.clear();
  EXPECT_FALSE(importReadings(port, *ws, {"", "L.PRN", 1}, noWait));
  EXPECT_EQ(port.calls().at(0).text, kNoReadingFile);
}

TEST_F(ReadingsImport, SaltaRegistroStopsAtZeroIndexOrEnd) {
  store::WorkArea& p = ws->area("PARCELAS");
  // With the inactive parcels shown, each step from 00001 moves on to 00002 and then to 00003, and
  // the next step ends at the end of the table.
  applyParcelFilter(p, true);
  p.DBGOTOP();
  SALTAREGISTRO(p);
  EXPECT_EQ(p.RECNO(), second);
  SALTAREGISTRO(p);
  EXPECT_EQ(p.RECNO(), inactive);
  SALTAREGISTRO(p);
  EXPECT_TRUE(p.Eof()) << "after the last parcel with a zero index the list stands at the end";
}

}  // namespace
}  // namespace canalix::billing::testing
