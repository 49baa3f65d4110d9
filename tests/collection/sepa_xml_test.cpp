// The SEPA remittance as ISO 20022 XML: the demonstration community's last
// direct-debit period checked against the published pain.008.001.02 schema
// (xmllint) and read back by an independent reader (python3's xml.etree)
// whose totals must be the flat file's; the SEPA character set; and the XML
// reader the program uses for the files it reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "collection/sepa19.h"
#include "collection/sepa_xml.h"
#include "collection/xml_reader.h"
#include "collection_fixture.h"
#include "common/demo_community.h"
#include "output/cp1252.h"
#include "returns_files.h"
#include "ui/scripted_port.h"

namespace canalix::collection {
namespace {

using testing::fileLines;
using testing::readFile;

// CANALIX_SOURCE_DIR is supplied by the build, so the schema is found without depending on the
// working directory.
const std::string kSchema = std::string(CANALIX_SOURCE_DIR) + "/tests/collection/fixtures/pain.008.001.02.xsd";

// Runs a shell command with stderr joined to stdout. It returns the output followed by "rc=" and
// the status from pclose, which is 0 on success. If popen fails, the result is empty.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    out += "rc=" + std::to_string(pclose(p));
  }
  return out;
}

std::string validate(const std::filesystem::path& xml) {
  return run("xmllint --noout --schema " + kSchema + " " + xml.string());
}

// Number of transactions and the sum of their amounts in cents, as an
// independent reader finds them, with each batch's control figures checked.
std::string pythonTotals(const std::filesystem::path& xml) {
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "ns={'p':'urn:iso:std:iso:20022:tech:xsd:pain.008.001.02'}\n"
      "t=E.parse(sys.argv[1]).getroot()\n"
      "c=lambda s: int(round(float(s)*100))\n"
      "ok=True\n"
      "for b in t.findall('.//p:PmtInf',ns):\n"
      "  a=[c(x.text) for x in b.findall('p:DrctDbtTxInf/p:InstdAmt',ns)]\n"
      "  ok=ok and len(a)==int(b.find('p:NbOfTxs',ns).text) and sum(a)==c(b.find('p:CtrlSum',ns).text)\n"
      "a=[c(x.text) for x in t.findall('.//p:InstdAmt',ns)]\n"
      "h=t.find('p:CstmrDrctDbtInitn/p:GrpHdr',ns)\n"
      "ok=ok and len(a)==int(h.find('p:NbOfTxs',ns).text) and sum(a)==c(h.find('p:CtrlSum',ns).text)\n"
      "print(len(a), sum(a), 'ok' if ok else 'MAL')\n";
  // The script is written next to the XML file, inside the test's temporary directory.
  const std::filesystem::path py = xml.parent_path() / "totals.py";
  std::ofstream(py) << script;
  return run("python3 " + py.string() + " " + xml.string());
}

TEST(SepaXml, DemoPeriodValidatesAgainstTheSchemaAndMatchesTheFlatFile) {
  canalix::testing::DemoCommunity& demo = testing::sharedDemo();
  ASSERT_TRUE(demo.ready());
  store::Workspace& ws = demo.workspace();
  const std::vector<uint32_t> records = periodDebitReceipts(ws, 2013, "02");
  ASSERT_GT(records.size(), 100u);
  char tmpl[] = "/tmp/canalix-xml-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path out = tmpl;
  // The same options write REMESA.Q19 and then REMESA.XML, so both files cover the same debits.
  for (const bool xml : {false, true}) {
    ui::ScriptedPort port;
    port.answer(true);  // the receipts already paid go in as well: the whole period
    ws.area("RECIBOS").DBGOTO(records.front());
    SepaOptions o = sepaDefaults(ws, store::makeDate(2014, 3, 5));
    o.folder = out.string();
    o.fileName = "REMESA";
    o.creationTime = "093000";
    o.xml = xml;
    ASSERT_EQ(NORMA19SEPA(port, ws, records, o, {.askOverwrite = false, .sleep = testing::noWait}),
              RemittanceResult::kWritten)
        << port.dump();
  }
  const std::vector<std::string> flat = fileLines(readFile(out / "REMESA.Q19"));
  const std::string& general = flat.back();
  ASSERT_EQ(general.substr(0, 2), "99");
  // The 99 record holds the 17-digit sum from offset 2 and the 8-digit count from offset 19, as
  // `flatReturns` also writes them. stoll drops the zero padding so the numbers compare with
  // Python's output.
  const std::string expected = std::to_string(std::stoll(general.substr(19, 8))) + " " +
                               std::to_string(std::stoll(general.substr(2, 17))) + " ok\nrc=0";
  EXPECT_EQ(validate(out / "REMESA.XML"), out.string() + "/REMESA.XML validates\nrc=0");
  EXPECT_EQ(pythonTotals(out / "REMESA.XML"), expected);

  // The same debits, one by one: every end-to-end reference of the flat file
  // is in the XML, with its amount.
  XmlElement root;
  std::string error;
  ASSERT_TRUE(parseXml(readFile(out / "REMESA.XML"), root, error)) << error;
  std::map<std::string, std::string> xmlAmounts;
  for (const XmlElement* b : root.child("CstmrDrctDbtInitn")->all("PmtInf"))
    for (const XmlElement* t : b->all("DrctDbtTxInf"))
      xmlAmounts[t->textAt("PmtId/EndToEndId")] = t->textAt("InstdAmt");
  size_t debits = 0;
  for (const std::string& r : flat) {
    if (r.substr(0, 2) != "03") continue;
    ++debits;
    // Each debit record's trimmed reference at offset 10 and its amount in cents at offset 88 must
    // appear in the XML with the same amount.
    EXPECT_EQ(xmlAmounts[output::ALLTRIM(r.substr(10, 35))], xmlAmount(std::stoll(r.substr(88, 11)))) << r.substr(10, 35);
  }
  // Equal sizes also show the references are all different, because repeated keys would collapse
  // in the map.
  EXPECT_EQ(xmlAmounts.size(), debits);
  // The group's MsgId is compared with the 35-character field at offset 123 of the first flat
  // record.
  EXPECT_EQ(root.textAt("CstmrDrctDbtInitn/GrpHdr/MsgId"), flat.front().substr(123, 35));
  std::filesystem::remove_all(out);
}

class SepaXmlDir : public testing::CollectionDir {};

// In the XML, names become ASCII, the markup characters are escaped, and the long name is cut. The
// flat file of the same receipts keeps the stored Windows-1252 bytes.
TEST_F(SepaXmlDir, NamesComeOutTransliteratedEscapedAndCutAndStillValidate) {
  const std::vector<uint32_t> sel = {
      addReceipt({"00001", "   1", output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>")}),
      addReceipt({"00002", "   2", output::cp1252FromUtf8("MUÑOZ PEÑA, JOSÉ MARÍA \"EL DE LA ACEÑA\" Y SUS HEREDEROS")}),
  };
  ws->area("RECIBOS").DBGOTO(sel.front());
  SepaOptions o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
  o.folder = dir.string();
  o.fileName = "R";
  o.creationTime = "101010";
  o.xml = true;
  ASSERT_EQ(NORMA19SEPA(port, *ws, sel, o, {.askOverwrite = false, .sleep = testing::noWait}),
            RemittanceResult::kWritten)
      << port.dump();
  const std::string xml = readFile(dir / "R.XML");
  EXPECT_NE(xml.find("<Nm>GARCIA &amp; HIJOS &lt;S.L.&gt;</Nm>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Nm>MUNOZ PENA, JOSE MARIA &quot;EL DE LA ACENA&quot; Y SUS</Nm>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Ustrd>Recibo num.: 00001/05/2014</Ustrd>"), std::string::npos);
  EXPECT_NE(xml.find("<EndToEndId>00001/05/2014-012345678Z</EndToEndId>"), std::string::npos);
  // The XML must hold only ASCII, so neither of these non-ASCII byte values may appear.
  EXPECT_EQ(xml.find_first_of("\x80\xC3"), std::string::npos) << "only ASCII";
  EXPECT_EQ(validate(dir / "R.XML"), (dir / "R.XML").string() + " validates\nrc=0");
  // The flat file of the same receipts keeps the names as stored.
  o.xml = false;
  ASSERT_EQ(NORMA19SEPA(port, *ws, sel, o, {.askOverwrite = false, .sleep = testing::noWait}),
            RemittanceResult::kWritten);
  EXPECT_NE(readFile(dir / "R.Q19").find(output::cp1252FromUtf8("GARCÍA & HIJOS <S.L.>")), std::string::npos);
}

// Each receipt alone makes the XML remittance refuse: a zero amount, or an account too short. The
// result is kRefused with an alert and no file. Each case has its own file name, so a file left by
// one case cannot hide another.
TEST_F(SepaXmlDir, AReceiptTheXmlCannotCarryStopsItWithoutAFile) {
  struct Case {
    testing::ReceiptRow row;
    std::string message;  // the start of the alert
  };
  const std::vector<Case> cases = {
      {{"00001", "   1", "CERO", 2, "21000418450200051332", 0.00}, "No se puede continuar. El recibo 00001/05/2014"},
      {{"00002", "   2", "CORTA", 2, "2100041845", 10.00}, "No se puede continuar. La cuenta 2100041845 de CORTA"},
  };
  for (const Case& c : cases) {
    const uint32_t n = addReceipt(c.row);
    ws->area("RECIBOS").DBGOTO(n);
    SepaOptions o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
    o.folder = dir.string();
    o.fileName = "R" + c.row.numparcela;
    o.xml = true;
    ui::ScriptedPort p;
    EXPECT_EQ(NORMA19SEPA(p, *ws, {n}, o, {.askOverwrite = false, .sleep = testing::noWait}),
              RemittanceResult::kRefused);
    EXPECT_NE(p.dump().find(c.message), std::string::npos) << p.dump();
    EXPECT_FALSE(std::filesystem::exists(dir / (o.fileName + ".XML")));
  }
}

// `sepaText` turns letters into ASCII, blanks out characters outside the set, trims, and cuts to
// `max`. Escaping comes after the cut, so "AB & CD" at 4 gives "AB &", which escapes whole to "AB
// &amp;".
TEST(SepaXml, SepaTextTable) {
  struct Case {
    std::string table;  // UTF-8, stored as Windows-1252
    size_t max;
    std::string out;    // escaped
  };
  const std::vector<Case> cases = {
      {"GARCÍA & HIJOS <S.L.>", 70, "GARCIA &amp; HIJOS &lt;S.L.&gt;"},
      {"  Ñandú, Çedilla ü  ", 70, "Nandu, Cedilla u"},
      {"Recibo núm.: 1/01/2014", 140, "Recibo num.: 1/01/2014"},
      {"C/ Mayor nº 3 ª_*@#", 70, "C/ Mayor no 3 a"},       // outside the set: blanks, then trimmed
      {std::string(80, 'A'), 70, std::string(70, 'A')},
      {"AB & CD", 4, "AB &amp;"},                            // cut before escaping, not inside an entity
      {"O'Neill", 35, "O&apos;Neill"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::escapeXml(sepaText(output::cp1252FromUtf8(c.table), c.max)), c.out) << c.table;
  // Amounts are cents written with two decimals. 5 gives "0.05", and the sign is kept for
  // negatives.
  EXPECT_EQ(xmlAmount(4520), "45.20");
  EXPECT_EQ(xmlAmount(5), "0.05");
  EXPECT_EQ(xmlAmount(123456700), "1234567.00");
  EXPECT_EQ(xmlAmount(-5), "-0.05");
}

TEST(XmlReader, WellFormedDocumentsAndFaultsTable) {
  struct Case {
    std::string text;
    bool ok;
    std::string fault;  // part of the message
  };
  // Accepted input includes namespaces, character references, CDATA, comments and a declaration. A
  // DOCTYPE, an undeclared prefix, a repeated attribute, a second root or an empty text are each
  // rejected with a message.
  const std::vector<Case> cases = {
      {"<a xmlns='urn:x'><b c=\"1\">&lt;&#65;&#x42;</b><![CDATA[<z>]]></a>", true, ""},
      {"<?xml version='1.0'?><!-- c --><p:a xmlns:p='urn:p'><p:b/></p:a>", true, ""},
      {"<a><b></a>", false, "no corresponde"},
      {"<a><b>", false, "sin cerrar"},
      {"<a>&nada;</a>", false, "entidad desconocida"},
      {"<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", false, "tipo de documento"},
      {"<a/><b/>", false, "después del elemento raíz"},
      {"<q:a/>", false, "prefijo"},
      {"<a b='1' b='2'/>", false, "repetido"},
      {"", false, "raíz"},
  };
  for (const Case& c : cases) {
    XmlElement root;
    std::string error;
    EXPECT_EQ(parseXml(c.text, root, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " -> " << error;
    }
  }
  XmlElement root;
  std::string error;
  ASSERT_TRUE(parseXml(cases[0].text, root, error));
  EXPECT_EQ(root.ns, "urn:x");
  // `&lt;&#65;&#x42;` decodes to "<AB". The root's own text is only its CDATA, without the child's
  // text.
  EXPECT_EQ(root.textAt("b"), "<AB");
  EXPECT_EQ(root.text, "<z>");
  EXPECT_EQ(root.child("b")->attribute("c"), "1");
}

}  // namespace
}  // namespace canalix::collection
