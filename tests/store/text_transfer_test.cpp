// Copy to and append from: the fixed and delimited text files byte for byte,
// the delimited read rules line by line, round trips, table to table by name,
// appends into shared tables, and files that are complete or absent.
#include "store/text_transfer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "store/file_layer.h"
#include "store/table_engine.h"
#include "store/table_file.h"
#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;

// The end byte that every text copy writes last: a copy of an empty table is this byte alone, and
// on reading it is ignored only when it is the file's last byte.
const std::string kEnd = "\x1A";

// Nombre C10, Importe N6.2, Cantidad N4, Fecha D, Pagado L.
Structure mixedStructure() {
  // One record of these fields takes 1 + 10 + 6 + 4 + 8 + 1 = 30 bytes with the deletion flag,
  // which is the 30 used for record sizes below.
  return {{"Nombre", 'C', 10, 0},
          {"Importe", 'N', 6, 2},
          {"Cantidad", 'N', 4, 0},
          {"Fecha", 'D', 8, 0},
          {"Pagado", 'L', 1, 0}};
}

// The values of one record of mixedStructure, in its field order, as fill stores them.
struct Row {
  std::string nombre;
  double importe;
  double cantidad;
  Date fecha;
  bool pagado;
};

// Each test works in the scratch folder `dir`, so relative file names given to bytes, writeBytes
// and recordBytes refer to files there.
class TransferTest : public ScratchDir {
 protected:
  // Creates `file` with `st` and opens it under its stem, exclusive unless `shared`.
  WorkArea& open(Workspace& ws, const std::string& file, const Structure& st, bool shared = false) {
    ws.DBCREATE(file, st);
    EXPECT_TRUE(ws.DBUSEAREA(true, file, "", shared));
    // DBUSEAREA makes the newly opened area current, so the returned reference is the table just
    // created.
    return ws.current();
  }
  // Appends `rows` to an area with the mixed structure.
  static void fill(WorkArea& t, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      // A failed ASSERT here returns only from fill, not from the calling test.
      ASSERT_TRUE(t.DBAPPEND());
      t.put("Nombre", r.nombre);
      t.put("Importe", r.importe);
      t.put("Cantidad", r.cantidad);
      t.put("Fecha", r.fecha);
      t.put("Pagado", r.pagado);
    }
    // Commits the appended records so that later reads of the file's bytes see them.
    t.DBCOMMIT();
  }
  static std::vector<std::string> records(WorkArea& t) {
    std::vector<std::string> out;
    // Walks from the top with DBSKIP, so the result follows the area's current order and whatever
    // it skips.
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) {
      std::string line;
      for (const FieldSpec& f : t.structure()) {
        const Value v = t.get(f.name);
        if (auto s = std::get_if<std::string>(&v)) line += "[" + *s + "]";
        // std::to_string always gives six decimals, so 1 renders as "[1.000000]".
        if (auto n = std::get_if<double>(&v)) line += "[" + std::to_string(*n) + "]";
        // A date renders as its julian number, so an empty Date{} also compares equal after a
        // round trip.
        if (auto d = std::get_if<Date>(&v)) line += "[" + std::to_string(d->julian) + "]";
        if (auto b = std::get_if<bool>(&v)) line += *b ? "[T]" : "[F]";
      }
      out.push_back(line);
    }
    return out;
  }
  // Names in the scratch folder, to catch leftovers of a failed write.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // directory_iterator gives no fixed order, so the list is sorted to let two listings be
    // compared.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// ---- fixed-width text ----------------------------------------------------------

TEST_F(TransferTest, FixedTextOfOneWideFieldIsTwoLinesOfExactlyItsWidth) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "HACIDIS.DBF", {{"Datos", 'C', 162, 0}});
  // The second value is 165 characters, three more than the field, so only 162 X's are stored.
  for (const std::string& s : {std::string("0180"), std::string(162, 'X') + "cut"}) {
    ASSERT_TRUE(t.DBAPPEND());
    t.put("Datos", s);
  }
  COPYTO(t, dir / "REMESA.N19", TransferFormat::fixed());
  // "0180" is padded with blanks to the full width of 162, and each record ends with CR LF.
  const std::string expected =
      "0180" + std::string(158, ' ') + "\r\n" + std::string(162, 'X') + "\r\n" + kEnd;
  EXPECT_EQ(bytes("REMESA.N19"), expected);
  // Each line is 162 + 2 = 164 bytes, so two lines plus the end byte make 329.
  EXPECT_EQ(bytes("REMESA.N19").size(), 2u * 164 + 1);
}

TEST_F(TransferTest, FixedTextWritesEveryFieldInTheTableEncoding) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  // Date{} is the empty date, written in fixed text as eight blanks.
  fill(t, {{"Juan", 3.5, 12, makeDate(2014, 3, 14), true}, {"", -12.25, -7, Date{}, false}});
  // An appended record that is never given values is written like a blank one: empty text, zero
  // numbers and F.
  ASSERT_TRUE(t.DBAPPEND());  // a record never assigned
  COPYTO(t, dir / "T.TXT", TransferFormat::fixed());
  EXPECT_EQ(bytes("T.TXT"),
            "Juan        3.50  1220140314T\r\n"
            "          -12.25  -7        F\r\n"
            "            0.00   0        F\r\n" +
                kEnd);
}

TEST_F(TransferTest, ANumberItsFieldCannotHoldIsAsterisksInFixedTextAndStopsATableCopy) {
  {
    Workspace ws(dir);
    WorkArea& t = open(ws, "T.DBF", {{"Importe", 'N', 6, 2}});
    ASSERT_TRUE(t.DBAPPEND());
  }
  std::string b = bytes("T.DBF");
  // With one field the header is 32 + 32 + 2 = 66 bytes, and the extra 1 skips the deletion flag,
  // so the six bytes of Importe are replaced by "999999".
  b.replace(32 + 32 + 2 + 1, 6, "999999");  // damaged: no room left for the decimals
  writeBytes("T.DBF", b);
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", false));
  COPYTO(ws.current(), dir / "F.TXT", TransferFormat::fixed());
  COPYTO(ws.current(), dir / "D.TXT", TransferFormat::delimited());
  // 999999 with two decimals needs 9 characters, but the field is 6 wide, so the fixed form fills
  // the width with asterisks.
  EXPECT_EQ(bytes("F.TXT"), "******\r\n" + kEnd);
  // The delimited form has no width to keep, so the full value is written.
  EXPECT_EQ(bytes("D.TXT"), "999999.00\r\n" + kEnd);
  // A table copy cannot store it and leaves no file.
  const std::vector<std::string> before = names();
  // The table copy fails with the data-width error.
  expectError([&] { COPYTO(ws.current(), dir / "C.DBF", TransferFormat::table()); }, err::kDataWidth,
              err::kDataWidthSub);
  // The listing is unchanged, so no partial C.DBF remains after the failure.
  EXPECT_EQ(names(), before);
}

TEST_F(TransferTest, CopyOfAnEmptyTableIsTheEndByteAlone) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  COPYTO(t, dir / "F.TXT", TransferFormat::fixed());
  COPYTO(t, dir / "D.TXT", TransferFormat::delimited());
  EXPECT_EQ(bytes("F.TXT"), kEnd);
  EXPECT_EQ(bytes("D.TXT"), kEnd);
}

// Each field is taken from its own columns of the line, and the columns follow the field widths
// 10, 6, 4, 8 and 1.
TEST_F(TransferTest, FixedTextReadsFieldsByColumn) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  // The lines end in CR LF and in LF alike, and the file ends with the end byte.
  writeBytes("IN.TXT",
             "Juan        3.50  1220140314T\r\n"       // a whole record
             "Ana         12\n"                        // short: the rest stays blank
             "Pedro          7  1x2014031 Yextra\r\n"  // long: the rest is dropped
                 + kEnd);
  // APPENDFROM returns how many records it appended.
  EXPECT_EQ(APPENDFROM(t, dir / "IN.TXT", TransferFormat::fixed()), 3u);
  // recordBytes starts with the deletion flag, a blank for a live record.
  EXPECT_EQ(recordBytes("T.DBF", 1), " Juan        3.50  1220140314T");
  // "  12" lies in the first four of Importe's six columns and is stored as " 12.00"; the 13
  // blanks are Cantidad, Fecha and Pagado, which the line never reaches.
  EXPECT_EQ(recordBytes("T.DBF", 2), " Ana        12.00" + std::string(13, ' '));
  // "  1x" reads as 1; an eight-character date that is not eight digits is empty.
  EXPECT_EQ(recordBytes("T.DBF", 3), " Pedro       7.00   1        T");
}

// ---- delimited text, written ------------------------------------------------------

TEST_F(TransferTest, DelimitedTextInEveryDelimiterForm) {
  struct Case {
    std::string delimiter;
    std::string expected;
  };
  // A delimiter of "" means comma-separated values with text in double quotes. BLANK, PIPE and TAB
  // separate with that character and put no quotes around text. Any other string gives the quote
  // character for text, with comma separators.
  const std::vector<Case> cases = {
      {"", "\"  Juan P\",3.50,12,20140314,T\r\n\"\",0.00,0,,F\r\n"},
      {"BLANK", "  Juan P 3.50 12 20140314 T\r\n 0.00 0  F\r\n"},
      {"blank", "  Juan P 3.50 12 20140314 T\r\n 0.00 0  F\r\n"},  // any case
      {"PIPE", "  Juan P|3.50|12|20140314|T\r\n|0.00|0||F\r\n"},
      {"TAB", "  Juan P\t3.50\t12\t20140314\tT\r\n\t0.00\t0\t\tF\r\n"},
      {"'", "'  Juan P',3.50,12,20140314,T\r\n'',0.00,0,,F\r\n"},
      {"#x", "#  Juan P#,3.50,12,20140314,T\r\n##,0.00,0,,F\r\n"},  // first character only
  };
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  // Leading blanks of a text are kept, trailing ones go.
  fill(t, {{"  Juan P", 3.5, 12, makeDate(2014, 3, 14), true}});
  // This record shows how empty values are written: text as nothing or empty quotes, Importe as
  // 0.00, Cantidad as 0, and the date as nothing at all.
  ASSERT_TRUE(t.DBAPPEND());  // blank: text empty, numbers "0" and "0.00", no date
  for (const Case& c : cases) {
    // Each case copies over the D.TXT of the previous case.
    COPYTO(t, dir / "D.TXT", TransferFormat::delimited(c.delimiter));
    EXPECT_EQ(bytes("D.TXT"), c.expected + kEnd) << "delimiter " << c.delimiter;
  }
}

TEST_F(TransferTest, CopyTakesOnlyVisibleRecordsMeetingTheConditionAndKeepsThePosition) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", {{"K", 'N', 2, 0}});
  // Records 1 to 6 hold K equal to their record number.
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(t.DBAPPEND());
    t.put("K", double(i));
  }
  t.DBGOTO(2);
  // Record 2 is deleted and record 5 is hidden by the filter, so neither copy includes them.
  t.DBDELETE();
  t.DBSETFILTER([](WorkArea& a) { return a.getNumber("K") != 5; }, "K != 5");
  t.DBGOTO(4);
  // The condition drops K = 3, so the text holds 1, 4 and 6.
  COPYTO(t, dir / "D.TXT", TransferFormat::delimited(),
         [](WorkArea& a) { return a.getNumber("K") != 3; });  // evaluated on the source record
  EXPECT_EQ(bytes("D.TXT"), "1\r\n4\r\n6\r\n" + kEnd);
  EXPECT_EQ(t.RECNO(), 4u);
  // A copy with no condition keeps K = 3, so the table gets four records.
  COPYTO(t, dir / "C.DBF", TransferFormat::table());
  Workspace other(dir);
  ASSERT_TRUE(other.DBUSEAREA(true, "C.DBF", "", false));
  EXPECT_EQ(records(other.current()).size(), 4u);  // 1 3 4 6
}

// ---- delimited text, read -----------------------------------------------------------

TEST_F(TransferTest, DelimitedLinesAreStoredFieldByField) {
  // Nombre C5, Importe N6.2, Fecha D, Pagado L: each line gives one record,
  // compared as the bytes of the stored record (deletion flag first).
  struct Case {
    // The delimiter passed to TransferFormat::delimited.
    std::string delimiter;
    std::string line;
    // The 21 stored bytes: 1 flag + 5 + 6 + 8 + 1.
    std::string record;
    const char* why;
  };
  // A line that stops early leaves the later fields blank. Empty values that are given are
  // converted, so ",,," stores Importe as 0.00 and Pagado as F.
  const std::vector<Case> cases = {
      {"", "\"Ana\",12.5,20140314,T", " Ana   12.5020140314T", "every kind"},
      {"", "  \"Ana\"  ,   12.5,20140314,y", " Ana   12.5020140314T", "leading blanks skipped; y is true"},
      {"", "Ana,12.5,20140314,t,extra,\"more\"", " Ana   12.5020140314T", "values beyond the fields dropped"},
      {"", "Ana", " Ana" + std::string(17, ' '), "fields beyond the values stay blank"},
      {"", "Ana,1", " Ana    1.00         ", "fields beyond the values stay blank"},
      {"", "", std::string(21, ' '), "an empty line is a blank record"},
      {"", ",,,", "        0.00        F", "empty values are stored converted"},
      {"", "\"Ana Maria\",1", " Ana M  1.00         ", "long text cut"},
      {"", "\"A,b\",2", " A,b    2.00         ", "separator inside quotes"},
      {"", "\"Ana\"xyz  ,3", " Ana    3.00         ", "characters after the quote skipped"},
      {"", "\"Ana,4", " Ana,4" + std::string(15, ' '), "an unclosed quote runs to the end of the line"},
      {"", "Ana ,4", " Ana    4.00         ", "an unquoted value runs to the separator"},
      {"", "x,2.125", " x      2.13         ", "rounded half away from zero to the decimals"},
      {"", "x,-3.5abc", " x     -3.50         ", "a number is read as far as it goes"},
      {"", "x,.5", " x      0.50         ", "no digits before the point"},
      {"", "x,abc", " x      0.00         ", "no number at all is 0"},
      {"", "x,+7", " x      7.00         ", "a plus sign"},
      {"", "x,1,2014031,T", " x      1.00        T", "a date of seven digits is empty"},
      {"", "x,1,201403141,T", " x      1.00        T", "a date of nine digits is empty"},
      {"", "x,1,2014-3-1,T", " x      1.00        T", "a date with other characters is empty"},
      {"", "x,1,20141340,T", " x      1.00        T", "eight digits that are no day"},
      {"", "x,1,\"20140314\",N", " x      1.0020140314F", "a quoted date; N is false"},
      {"", "x,1,,Yes", " x      1.00        T", "logical starting with Y"},
      {"", "x,1,,false", " x      1.00        F", "logical starting with f"},
      {"", "x,1,, T", " x      1.00        T", "logical after leading blanks"},
      {"PIPE", "Ana|12.5|20140314|T", " Ana   12.5020140314T", "pipe"},
      {"PIPE", "\"Ana\"|1", " \"Ana\"  1.00         ", "no quote character with PIPE"},
      {"PIPE", "Ana,B|1", " Ana,B  1.00         ", "the comma is text with PIPE"},
      {"TAB", "Ana B\t12.5\t20140314\tT", " Ana B 12.5020140314T", "tab; blanks are text"},
      {"BLANK", "Ana    12.5  20140314 T", " Ana   12.5020140314T", "runs of blanks separate once"},
      {"BLANK", "\"Ana\" 1", " \"Ana\"  1.00         ", "no quote character with BLANK"},
      {"'", "'A,b',2,20140314,T", " A,b    2.0020140314T", "quote character chosen by the caller"},
      {"'", "\"A\",2", " \"A\"    2.00         ", "the double quote is text then"},
  };
  for (const Case& c : cases) {
    // Each case gets a new workspace and a new T.DBF, so only the record from its own line is
    // read.
    Workspace ws(dir);
    WorkArea& t =
        open(ws, "T.DBF",
             {{"Nombre", 'C', 5, 0}, {"Importe", 'N', 6, 2}, {"Fecha", 'D', 8, 0}, {"Pagado", 'L', 1, 0}});
    // The line gets a CR LF and a final end byte, as a copied file would.
    writeBytes("IN.TXT", c.line + "\r\n" + kEnd);
    EXPECT_EQ(APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited(c.delimiter)), 1u) << c.why;
    // The table is closed before its bytes are read and removed at 429, so that the next case
    // creates it again.
    ws.DBCLOSEALL();
    EXPECT_EQ(recordBytes("T.DBF", 1), c.record) << c.why << ": " << c.line;
    std::filesystem::remove(dir / "T.DBF");
  }
}

TEST_F(TransferTest, LinesEndWithCrLfOrLfAndAFinalEndByteIsNoData) {
  struct Case {
    std::string file;
    std::vector<std::string> names;
  };
  // The last case puts the end byte before a final CR LF, so it is not the file's last byte and is
  // read as a one-byte line.
  const std::vector<Case> cases = {
      {"a\r\nb\r\n" + kEnd, {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},                // last line without its end
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line in between is a record
      {kEnd, {}},
      {"", {}},
      {"a\r\n" + kEnd + "\r\n", {"a", kEnd}},  // the end byte counts only as the last byte
  };
  for (const Case& c : cases) {
    Workspace ws(dir);
    // A three-character field holds every value in the cases, so no value is cut.
    WorkArea& t = open(ws, "T.DBF", {{"Nombre", 'C', 3, 0}});
    writeBytes("IN.TXT", c.file);
    // With PIPE no character is a quote and the lines hold no separator, so each whole line
    // arrives as the name.
    EXPECT_EQ(APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited("PIPE")), c.names.size());
    std::vector<std::string> got;
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) {
      std::string s = t.getText("Nombre");
      // Trailing blanks are trimmed so that values can be compared without the field's padding.
      got.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(got, c.names);
    ws.DBCLOSEALL();
    std::filesystem::remove(dir / "T.DBF");
  }
}

// ---- round trips -------------------------------------------------------------------------

TEST_F(TransferTest, CopiesReadBackIntoTheSameValues) {
  // Texts without blanks or commas, so that every delimiter form can carry them.
  const std::vector<Row> rows = {{"Ana\xf1o", 3.5, 12, makeDate(2014, 3, 14), true},
                                 {"x", -12.25, -7, makeDate(1999, 12, 31), false},
                                 {"\xe1\xe9\xed\xf3\xfa|", 999.99, 9999, makeDate(2000, 2, 29), true}};
  // The blank row tests empty text, zero numbers, no date and false in every format.
  const Row blank{"", 0, 0, Date{}, false};
  // The table form is included, so the same COPYTO and APPENDFROM pair also round-trips a table.
  for (const TransferFormat& format :
       {TransferFormat::fixed(), TransferFormat::delimited(), TransferFormat::delimited("BLANK"),
        TransferFormat::delimited("TAB"), TransferFormat::delimited("'"), TransferFormat::table()}) {
    Workspace ws(dir);
    WorkArea& t = open(ws, "T.DBF", mixedStructure());
    fill(t, rows);
    // Values separated by blanks cannot carry an empty one: the blanks merge.
    if (format.delimiter != "BLANK") fill(t, {blank});
    // The original records are captured before the copy, in the same rendering that is used for
    // the read-back table.
    const std::vector<std::string> original = records(t);
    COPYTO(t, dir / "OUT.TXT", format);
    // BACK.DBF has the same structure, so any difference comes from the written file alone.
    WorkArea& b = open(ws, "BACK.DBF", mixedStructure());
    EXPECT_EQ(APPENDFROM(b, dir / "OUT.TXT", format), original.size());
    // form is printed as an int to say which format failed.
    EXPECT_EQ(records(b), original) << "delimiter " << format.delimiter << " form " << int(format.form);
    ws.DBCLOSEALL();
    std::filesystem::remove(dir / "T.DBF");
    std::filesystem::remove(dir / "BACK.DBF");
  }
}

// ---- table to table -----------------------------------------------------------------------

TEST_F(TransferTest, TableCopyHasTheSourceStructureAndRecords) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  fill(t, {{"Juan", 3.5, 12, makeDate(2014, 3, 14), true},
           {"Borrado", 1, 1, Date{}, false},
           {"Ana", -1, 0, Date{}, false}});
  t.DBGOTO(2);
  t.DBDELETE();
  t.DBCOMMIT();
  COPYTO(t, dir / "TEMP.DBF", TransferFormat::table());
  const std::string src = bytes("T.DBF"), copy = bytes("TEMP.DBF");
  // The header is 32 bytes plus one 32-byte descriptor for each of the 5 fields plus 2, which is
  // 194.
  const size_t headerLength = 32 + 32 * 5 + 2;
  // Bytes 8 to 11 hold the header length and the record length.
  EXPECT_EQ(copy.substr(8, 4), src.substr(8, 4));  // header and record lengths
  EXPECT_EQ(copy.substr(32, headerLength - 32), src.substr(32, headerLength - 32));  // descriptors
  // The deleted record 2 is not copied, so the header counts two records.
  EXPECT_EQ(headerCount(copy), 2u);
  EXPECT_EQ(uint8_t(copy[28]), 0);  // a copy has no index
  // 194 + 2 × 30 + 1, where the last byte is the end byte checked at 512.
  EXPECT_EQ(copy.size(), headerLength + 2 * 30 + 1);
  EXPECT_EQ(recordBytes("TEMP.DBF", 1), recordBytes("T.DBF", 1));
  // The copy's second record is the source's third, because the deleted one was skipped.
  EXPECT_EQ(recordBytes("TEMP.DBF", 2), recordBytes("T.DBF", 3));
  EXPECT_EQ(copy.back(), '\x1A');
}

TEST_F(TransferTest, AppendFromTableMatchesFieldsByNameInAnyCase) {
  Workspace ws(dir);
  // The source has fields in another order, one the target lacks, and
  // types and widths that differ from the target's.
  WorkArea& s = open(ws, "OLD.DBF",
                     {{"extra", 'C', 5, 0},
                      {"importe", 'N', 8, 3},
                      {"NOMBRE", 'C', 20, 0},
                      {"Cantidad", 'C', 6, 0},
                      {"Pagado", 'C', 3, 0}});
  struct Old {
    std::string nombre;
    double importe;
    std::string cantidad, pagado;
  };
  for (const Old& o : std::vector<Old>{
           {"Juan Antonio", 3.456, " 12", "y"}, {"Borrado", 1, "1", "T"}, {"Ana", -2, "x", "Si"}}) {
    ASSERT_TRUE(s.DBAPPEND());
    // The puts name fields in another case than their declaration, such as Nombre for NOMBRE.
    s.put("Nombre", o.nombre);
    s.put("Importe", o.importe);
    s.put("Cantidad", o.cantidad);
    s.put("Pagado", o.pagado);
    s.put("Extra", std::string("zzz"));
  }
  // Record 2 is deleted before the append, so only two of the three records come in.
  s.DBGOTO(2);
  s.DBDELETE();
  s.DBCLOSEAREA();
  WorkArea& t = open(ws, "NEW.DBF", mixedStructure());
  // The source is named in lower case and still found.
  EXPECT_EQ(APPENDFROM(t, dir / "old.dbf", TransferFormat::table()), 2u);  // found without regard to case
  ws.DBCLOSEALL();
  // Nombre cut to 10, Importe rounded to 2 decimals, Cantidad and Pagado
  // converted from text ("Si" is not true), Fecha (absent in the source) blank.
  EXPECT_EQ(recordBytes("NEW.DBF", 1), " Juan Anton  3.46  12        T");
  // The text "x" converts to 0, and "Si" does not start with Y or T, so it is false.
  EXPECT_EQ(recordBytes("NEW.DBF", 2), " Ana        -2.00   0        F");
  EXPECT_EQ(headerCount(bytes("NEW.DBF")), 2u);
}

TEST_F(TransferTest, AppendConditionSeesTheIncomingValues) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", {{"Nombre", 'C', 5, 0}, {"Importe", 'N', 6, 2}, {"Fecha", 'D', 8, 0}});
  // Only the third line gives a third value, so only that line has a fecha.
  writeBytes("IN.TXT", "a,1\r\nb,5\r\nc,7,20140314\r\n");
  std::vector<bool> sawDate;
  // The condition runs for every line, even for those it rejects, and sees the values before they
  // are stored.
  const uint32_t n = APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited(), [&](const IncomingRecord& r) {
    // Field names are looked up in any case: fecha, NOMBRE and importe all refer to the target's
    // fields.
    sawDate.push_back(r.has("fecha"));
    EXPECT_EQ(std::get<std::string>(r.get("NOMBRE")).size(), 1u);
    // Importe 1 is rejected while 5 and 7 pass, so b and c are appended.
    return std::get<double>(r.get("importe")) > 2;
  });
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(sawDate, (std::vector<bool>{false, false, true}));
  // After the append the area is on the last record that was appended.
  EXPECT_EQ(t.getText("Nombre"), "c    ");  // stands on the last appended record
  EXPECT_EQ(records(t).size(), 2u);
}

// ---- shared tables ----------------------------------------------------------------------------

TEST_F(TransferTest, AppendIntoASharedTableLeavesNoRecordLocked) {
  Workspace ws(dir);
  ws.DBCREATE("T.DBF", {{"Nombre", 'C', 5, 0}});
  // The last argument opens the table shared.
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true));
  WorkArea& t = ws.current();
  writeBytes("IN.TXT", "a\r\nb\r\nc\r\n");
  EXPECT_EQ(APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited()), 3u);
  // The append releases the lock of each new record, so none stays locked afterwards.
  for (uint32_t r = 1; r <= 3; ++r) EXPECT_FALSE(t.isLocked(r)) << r;
  // Another copy of the program sees every record and can lock each.
  Workspace other(dir);
  ASSERT_TRUE(other.DBUSEAREA(true, "T.DBF", "", true));
  WorkArea& o = other.current();
  EXPECT_EQ(o.LASTREC(), 3u);
  // RLOCK succeeds for every record, so no lock is left by the first workspace.
  for (o.DBGOTOP(); !o.Eof(); o.DBSKIP()) EXPECT_TRUE(o.RLOCK()) << o.RECNO();
  // The record count in the header agrees with the three appended records.
  EXPECT_EQ(headerCount(bytes("T.DBF")), 3u);
}

TEST_F(TransferTest, TwoProcessesAppendingFilesAtOnceLoseNoLine) {
  constexpr int kEach = 200;
  {
    Workspace ws(dir);
    ws.DBCREATE("T.DBF", {{"Nombre", 'C', 5, 0}});
  }
  for (const char* who : {"a", "b"}) {
    std::string lines;
    // Names run from "a1" to "a200" and from "b1" to "b200"; they fit the five-byte field and
    // differ from one another, so the 400 names can be told apart.
    for (int i = 1; i <= kEach; ++i) lines += who + std::to_string(i) + "\r\n";
    writeBytes(std::string(who) + ".TXT", lines + kEnd);
  }
  // Through "ready" each child tells the parent it has opened the table, and through "start" the
  // parent lets both children begin together.
  int start[2], ready[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> children;
  for (const char* who : {"a", "b"}) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Exit codes: 0 all lines appended, 1 the table did not open, 2 a different count, 3 an
      // exception.
      int rc = 1;
      bool told = false;
      try {
        Workspace ws(dir);
        const bool opened = ws.DBUSEAREA(true, "T.DBF", "", true);
        char c;
        // told records whether the ready byte went out, so the catch block sends it only if it has
        // not yet been sent.
        told = ::write(ready[1], "x", 1) == 1;
        (void)!::read(start[0], &c, 1);  // both begin together, once both are open
        if (opened)
          rc = APPENDFROM(ws.current(), dir / (std::string(who) + ".TXT"), TransferFormat::delimited()) ==
                       kEach
                   ? 0
                   : 2;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Without this byte the parent would wait at 628 forever for a child that failed before
        // signalling.
        if (!told) (void)!::write(ready[1], "x", 1);
        rc = 3;
      }
      // _exit ends the child without running atexit handlers or static destructors, so the gtest
      // state copied by fork is not torn down twice.
      _exit(rc);
    }
    children.push_back(pid);
  }
  char got[2];
  // The parent reads two ready bytes, one from each child.
  for (char& c : got) (void)!::read(ready[0], &c, 1);
  (void)!::write(start[1], "xx", 2);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (int fd : {start[0], start[1], ready[0], ready[1]}) close(fd);
  Workspace ws(dir);
  // The table is opened exclusive only after both children have ended.
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", false));
  std::set<std::string> seen;
  for (ws.current().DBGOTOP(); !ws.current().Eof(); ws.current().DBSKIP())
    seen.insert(ws.current().getText("Nombre"));
  // 400 records and 400 distinct names together show that no line was lost or written twice.
  EXPECT_EQ(ws.current().LASTREC(), uint32_t(2 * kEach));
  EXPECT_EQ(seen.size(), size_t(2 * kEach));
}

TEST_F(TransferTest, ANewRecordThatCannotBeLockedStopsTheAppendLoudly) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", {{"Nombre", 'C', 5, 0}}, true);
  // Another open file holds the lock byte of record 2, as another copy could.
  FileLayer other;
  int fd = -1;
  ASSERT_EQ(other.open(dir / "T.DBF", true, false, fd), 0);
  // For this table the header is 32 + 32 + 2 = 66 bytes and a record is 1 + 5 = 6 bytes.
  const LockOffsets at{false, 32 + 32 + 2, 6};
  // Only record 2's lock byte is held, so the first line is appended and the second is not.
  ASSERT_EQ(other.lock(fd, at.record(2), 1, LockKind::kExclusive), LockResult::kGranted);
  writeBytes("IN.TXT", "a\r\nb\r\nc\r\n");
  // The append stops with the append-lock error instead of going on without the lock.
  expectError([&] { APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited()); }, err::kAppendLock,
              err::kAppendLockSub);
  other.close(fd);
  // Record 1 remains and its lock is released, while no record 2 exists.
  EXPECT_EQ(t.LASTREC(), 1u);  // the first line stays, nothing of the second
  EXPECT_FALSE(t.isLocked(1));
  t.DBGOTO(1);
  EXPECT_EQ(t.getText("Nombre"), "a    ");
}

// ---- failures ---------------------------------------------------------------------------------

// Lets `writesLeft` writes through (all when negative), then fails every one.
class FailingWrites : public FileLayer {
 public:
  // With writesLeft at 0 nothing is written and ENOSPC is returned; a positive count lets that
  // many writes through, counting down; a negative count never fails.
  int write(int fd, uint64_t offset, const void* buf, size_t n) override {
    if (writesLeft == 0) return ENOSPC;
    if (writesLeft > 0) --writesLeft;
    return FileLayer::write(fd, offset, buf, n);
  }
  int writesLeft = -1;
};

TEST_F(TransferTest, AFailedCopyLeavesNoFileAndKeepsAnEarlierOne) {
  struct Case {
    TransferFormat format;
    int writesLeft;
    int gen, sub;
  };
  // With no writes allowed, a table copy already fails while creating the empty table. With one
  // write allowed, it fails on the first record.
  const std::vector<Case> cases = {
      {TransferFormat::fixed(), 0, err::kWrite, err::kWriteSub},
      {TransferFormat::delimited(), 0, err::kWrite, err::kWriteSub},
      {TransferFormat::table(), 0, err::kCreate, err::kCreateSub},  // the empty table cannot be made
      {TransferFormat::table(), 1, err::kWrite, err::kWriteSub},    // its first record cannot be written
  };
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  fill(t, {{"Juan", 3.5, 12, makeDate(2014, 3, 14), true}});
  // A file that exists before the copies, which a failed copy onto the same name must leave
  // intact.
  writeBytes("OLD.TXT", "earlier");
  const std::vector<std::string> before = names();
  FailingWrites env;
  // c is a copy, so setting format.env does not touch the shared cases.
  for (Case c : cases) {
    c.format.env = &env;
    // Each format is tried on a new name and on the existing one, and the counter is reset before
    // each try.
    for (const char* name : {"NEW.TXT", "OLD.TXT"}) {
      env.writesLeft = c.writesLeft;
      expectError([&] { COPYTO(t, dir / name, c.format); }, c.gen, c.sub);
    }
    // The listing is unchanged, so a failed copy leaves neither the new file nor any leftover
    // beside it.
    EXPECT_EQ(names(), before) << int(c.format.form) << " " << c.writesLeft;
    EXPECT_EQ(bytes("OLD.TXT"), "earlier");
  }
}

TEST_F(TransferTest, FilesGoThroughTheWorkspaceFileLayerUnlessTheFormatNamesOne) {
  FailingWrites env;
  // The workspace is given the failing layer, which COPYTO uses when the format names none.
  Workspace ws(dir, &env);
  WorkArea& t = open(ws, "T.DBF", mixedStructure(), true);
  env.writesLeft = 0;
  expectError([&] { COPYTO(t, dir / "A.TXT", TransferFormat::delimited()); }, err::kWrite, err::kWriteSub);
  FileLayer real;
  TransferFormat format = TransferFormat::delimited();
  // A layer named in the format takes the place of the workspace's layer.
  format.env = &real;
  COPYTO(t, dir / "A.TXT", format);
  // T.DBF has no records, so the copy is just the end byte.
  EXPECT_EQ(bytes("A.TXT"), kEnd);
}

TEST_F(TransferTest, RelativeNamesAreInsideTheDataDirectory) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", {{"Nombre", 'C', 3, 0}});
  writeBytes("IN.TXT", "abc\r\n");
  // A relative name is resolved in the workspace's folder, and "in.txt" finds IN.TXT.
  EXPECT_EQ(APPENDFROM(t, "in.txt", TransferFormat::delimited()), 1u);  // and found in any case
  COPYTO(t, "OUT.TXT", TransferFormat::fixed());
  COPYTO(t, "OUT.DBF", TransferFormat::table());
  EXPECT_EQ(bytes("OUT.TXT"), "abc\r\n" + kEnd);
  EXPECT_EQ(headerCount(bytes("OUT.DBF")), 1u);
}

TEST_F(TransferTest, ACopyIntoAMissingFolderFailsAsACreation) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  // A folder that does not exist makes both text and table copies fail as a creation, not as a
  // write.
  expectError([&] { COPYTO(t, dir / "no" / "X.TXT", TransferFormat::delimited()); }, err::kCreate,
              err::kCreateSub);
  expectError([&] { COPYTO(t, dir / "no" / "X.DBF", TransferFormat::table()); }, err::kCreate,
              err::kCreateSub);
}

TEST_F(TransferTest, ANumberTooWideStopsTheAppendBeforeItsRecord) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", {{"Nombre", 'C', 5, 0}, {"Importe", 'N', 6, 2}});
  // 123456 with two decimals needs 9 characters but Importe is 6 wide, so the second line fails.
  writeBytes("IN.TXT", "a,1\r\nb,123456\r\nc,2\r\n");
  expectError([&] { APPENDFROM(t, dir / "IN.TXT", TransferFormat::delimited()); }, err::kDataWidth,
              err::kDataWidthSub);
  // The first line stays, and nothing of b or c is stored.
  EXPECT_EQ(t.LASTREC(), 1u);
  t.DBCOMMIT();
  EXPECT_EQ(records(t), (std::vector<std::string>{"[a    ][1.000000]"}));
}

TEST_F(TransferTest, AMissingSourceFailsToOpen) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  expectError([&] { APPENDFROM(t, dir / "NONE.TXT", TransferFormat::delimited()); }, err::kOpen,
              err::kOpenSub);
  // A missing table source gives the same open error as a missing text file.
  expectError([&] { APPENDFROM(t, dir / "NONE.DBF", TransferFormat::table()); }, err::kOpen, err::kOpenSub);
}

TEST_F(TransferTest, ASourceTableHeldExclusivelyFailsToOpen) {
  Workspace ws(dir);
  WorkArea& t = open(ws, "T.DBF", mixedStructure());
  Workspace other(dir);
  // The other workspace holds SRC.DBF exclusive, so the append cannot open it.
  open(other, "SRC.DBF", mixedStructure(), false);
  expectError([&] { APPENDFROM(t, dir / "SRC.DBF", TransferFormat::table()); }, err::kOpen, err::kOpenSub);
}

TEST_F(TransferTest, AReadOnlyTargetRefusesTheAppend) {
  Workspace ws(dir);
  ws.DBCREATE("T.DBF", {{"Nombre", 'C', 5, 0}});
  // The fifth argument opens the table so that the append is refused with the read-only error.
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true, true));
  writeBytes("IN.TXT", "a\r\n");
  expectError([&] { APPENDFROM(ws.current(), dir / "IN.TXT", TransferFormat::delimited()); }, err::kReadOnly,
              err::kReadOnlySub);
}

}  // namespace
}  // namespace canalix::store

namespace canalix::store {
namespace {

// A text file of more than a megabyte is read in blocks: the lines that straddle
// a block's end, CR LF and LF alike, a last line without its end and the final
// 0x1A come in as they would from the whole file at once.
TEST_F(TransferTest, ALargeTextFileComesInLineByLineAcrossItsBlocks) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 9000; ++i) {
    // The lengths run from 100 to 249 (i × 37 mod 150 added to 100), so each word fits the
    // 250-character field, and the letter cycles through A to Z.
    const std::string word(size_t(100 + i * 37 % 150), char('A' + i % 26));
    // Every fifth line ends in a bare LF, so both endings meet a block's end somewhere in the
    // file.
    text += std::to_string(i) + "," + word + (i % 5 == 0 ? "\n" : "\r\n");
    expected.push_back(word);
  }
  // The last line has no line end before the end byte.
  text += "9000,ULTIMA";  // no line end
  expected.push_back("ULTIMA");
  text += char(0x1A);
  // 1u << 20 is one megabyte, the size the test's comment gives for a block.
  ASSERT_GT(text.size(), 1u << 20);  // more than one block
  writeBytes("LINEAS.TXT", text);
  Workspace ws(dir);
  WorkArea& t = open(ws, "L.DBF", {{"Numero", 'N', 6, 0}, {"Texto", 'C', 250, 0}});
  ASSERT_EQ(APPENDFROM(t, "LINEAS.TXT", TransferFormat::delimited()), expected.size());
  // Order 0 visits records in the order they were appended, so the n-th record must hold Numero n.
  t.DBSETORDER(0);
  int n = 0;
  for (t.DBGOTOP(); !t.Eof(); t.DBSKIP(), ++n) {
    ASSERT_EQ(t.getNumber("Numero"), n);
    const std::string texto = t.getText("Texto");
    ASSERT_EQ(texto.substr(0, texto.find_last_not_of(' ') + 1), expected[size_t(n)]) << "línea " << n + 1;
  }
  // 9000 numbered lines plus the final "ULTIMA" line make 9001 records.
  EXPECT_EQ(n, 9001);
}

}  // namespace
}  // namespace canalix::store
