// The Norma 19 and SEPA records byte for byte, from the remittance's values
// alone: record counts, amounts, dates, names cut to their fields, the
// concept with the receipt reference and the totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/norma19.h"
#include "collection/sepa19.h"
#include "store/julian.h"

namespace canalix::collection {
namespace {

// A record of `width` blanks with `fields` (first position, text) laid in,
// written from the published layouts independently of the writer's tables.
std::string expected(int width, const std::vector<std::pair<int, std::string>>& fields) {
  // Starts from blanks so every position not named stays a space. Positions count from 1, hence
  // first - 1.
  std::string r(size_t(width), ' ');
  for (const auto& [first, text] : fields) r.replace(size_t(first - 1), text.size(), text);
  return r;
}

// Every receipt shares payment form 2, one account, one NIF and number 05 of 2014. Its consumption
// of 330 is the current reading 1530 less the previous 1200.
RemittanceReceipt receipt(std::string numparcela, std::string numSocio, std::string nombre, int64_t cents) {
  RemittanceReceipt r;
  r.pago = 2;
  r.cuenta = "21000418450200051332";
  r.nombre = nombre;
  r.numSocio = numSocio;
  r.nif = "012345678Z";
  r.numparcela = numparcela;
  r.numRecibo = "05";
  r.ano = "2014";
  r.concepto = "Riego marzo-abril        ";
  r.cents = cents;
  r.actMetros = 1530;
  r.antMetros = 1200;
  r.consumo = 330;
  return r;
}

// readings switches on an extra readings record after each receipt. The other fields are fixed so
// whole records can be written out by hand.
Norma19Header header(bool readings) {
  return {"G18412536", "001", "COMUNIDAD DE REGANTES DEL CANAL DE LA VEGA BAJA DEL RIO",
          "30230001120123456789", store::makeDate(2014, 3, 1), store::makeDate(2014, 3, 5), readings};
}

TEST(Norma19Records, CountsTotalsAndLengthsForBothReadingsOptions) {
  // In cents, 45.20, 0.50 and 1234.05 are 4520 + 50 + 123405 = 127975, the figure both totals
  // carry.
  const std::vector<RemittanceReceipt> three = {receipt("00001", "   1", "UNO", 4520), receipt("00002", "   2", "DOS", 50),
                                                receipt("00003", "   3", "TRES", 123405)};
  struct Case {
    bool readings;
    size_t records;
    std::string partyCount, fileCount;
  };
  // Without readings, two headers, three receipt records and two totals make 7. With readings each
  // receipt adds one record, making 10. In both cases the party count is the file count less 2.
  for (const Case& c : std::vector<Case>{{false, 7, "0000000005", "0000000007"}, {true, 10, "0000000008", "0000000010"}}) {
    SCOPED_TRACE(c.readings);
    const std::vector<std::string> records = norma19Records(header(c.readings), three);
    ASSERT_EQ(records.size(), c.records);
    for (const std::string& r : records) EXPECT_EQ(r.size(), 162u);
    // The last two records are the totals, the party's before the file's.
    const std::string& party = records[records.size() - 2];
    const std::string& general = records.back();
    EXPECT_EQ(party, expected(162, {{1, "5880G18412536001"}, {89, "0000127975"}, {105, "0000000003"}, {115, c.partyCount}}));
    EXPECT_EQ(general, expected(162, {{1, "5980G18412536001"}, {69, "0001"}, {89, "0000127975"},
                                      {105, "0000000003"}, {115, c.fileCount}}));
    const std::string file = norma19File(records);
    // Each record gains CRLF, making 164 bytes, and the file ends with one 0x1A byte: 164 × 7 + 1
    // bytes without readings.
    EXPECT_EQ(file.size(), 164 * c.records + 1);
    EXPECT_EQ(file.back(), '\x1A');
    EXPECT_EQ(file.substr(162, 2), "\r\n");
  }
}

TEST(Norma19Records, HeadersIndividualAndReadingsRecordsByteForByte) {
  RemittanceReceipt r = receipt("00123", "  12", "GARCIA LOPEZ DE LA TORRE Y MARTINEZ, JUANITO", 50);  // 45 characters
  const std::vector<std::string> records = norma19Records(header(true), {r});
  // The community's name cut to its first 40 characters in both headers.
  EXPECT_EQ(records[0], expected(162, {{1, "5180G18412536001010314"}, {29, "COMUNIDAD DE REGANTES DEL CANAL DE LA VE"},
                                      {89, "30230001"}}));
  // The two header dates appear as day, month and two-digit year, 010314 then 050314.
  EXPECT_EQ(records[1], expected(162, {{1, "5380G18412536001010314050314"}, {29, "COMUNIDAD DE REGANTES DEL CANAL DE LA VE"},
                                      {69, "30230001120123456789"}, {97, "01"}}));
  // The member number ends the reference; the name is cut to 40; 0.50 is 0000000050;
  // the concept is followed by a blank and R.00123/05/2014.
  EXPECT_EQ(records[2], expected(162, {{1, "5680G18412536001"}, {25, "  12"}, {29, "GARCIA LOPEZ DE LA TORRE Y MARTINEZ, JUA"},
                                      {69, "21000418450200051332"}, {89, "0000000050"},
                                      {115, "Riego marzo-abril        "}, {141, "R.00123/05/2014"}}));
  // With readings on, each receipt record is followed by one carrying the current and previous
  // readings and the consumption.
  EXPECT_EQ(records[3], expected(162, {{1, "5681G18412536001"}, {69, "Lectura actual :     1530  Lectura anterior :     1200"},
                                      {123, "  Consumo :      330"}}));
}

TEST(Norma19Records, AmountsAndDates) {
  struct Case {
    int64_t cents;
    std::string field;
  };
  // Zero is written as ten zeros, not left blank.
  for (const Case& c : std::vector<Case>{{50, "0000000050"}, {4520, "0000004520"}, {123405, "0000123405"}, {0, "0000000000"}}) {
    const std::vector<std::string> records = norma19Records(header(false), {receipt("00001", "   1", "X", c.cents)});
    EXPECT_EQ(records[2].substr(88, 10), c.field);
    // With a single receipt, record 3 is the party total and repeats that receipt's amount.
    EXPECT_EQ(records[3].substr(88, 10), c.field);
  }
  // Clearing the charge date leaves its six positions blank, while the first date stays.
  Norma19Header noDates = header(false);
  noDates.chargeDate = {};
  EXPECT_EQ(norma19Records(noDates, {})[1].substr(16, 12), "010314      ");
}

SepaRemittance sepa() {
  SepaRemittance s;
  // Identifiers are given already padded to 35 characters, the width they fill in the records.
  s.presenterId = "ES21001G18412536                   ";
  s.presenterName = "C.R. VEGA BAJA Y ASOCIADOS DEL GUADALFEO, PRESENTADORA";
  s.creationDate = store::makeDate(2014, 3, 1);
  s.creationTime = "093015";
  s.bank = "3023";
  s.branch = "0001";
  s.creditorId = "ES21000G18412536                   ";
  s.creditorName = "C.R. VEGA";
  s.creditorIban = "ES6730230001120123456789";
  s.collectionDate = store::makeDate(2014, 3, 5);
  SepaDebit d;
  d.endToEnd = "00123/05/2014-012345678Z";
  d.mandate = "  12ADSEPA012345678Z";
  d.sequence = "RCUR";
  d.cents = 4520;
  d.mandateDate = store::makeDate(2009, 10, 31);
  d.bic = "CAIXESBBXXX";
  d.name = "GARCIA LOPEZ DE LA TORRE Y MARTINEZ, JUANITO";
  d.account = "21000418450200051332";
  d.ibanPrefix = "ES91";
  d.information = "Recibo n\xFAm.: 00123/05/2014";
  s.debits.push_back(d);
  return s;
}

TEST(SepaRecords, OneDebitOf4520ByteForByte) {
  // One debit gives six records: two headers, the debit and three closing records.
  const std::vector<std::string> records = sepaFlatRecords(sepa());
  ASSERT_EQ(records.size(), 6u);
  for (const std::string& r : records) EXPECT_EQ(r.size(), 600u);
  EXPECT_EQ(records[0], expected(600, {{1, "0119143001ES21001G18412536"},
                                      {46, "C.R. VEGA BAJA Y ASOCIADOS DEL GUADALFEO, PRESENTADORA"},
                                      {116, "20140301PRE2014030109301500001201403010000130230001"}}));
  // A creditor name shorter than the presenter's still fills exactly 54-123.
  EXPECT_EQ(records[1], expected(600, {{1, "0219143002ES21000G18412536"}, {46, "20140305C.R. VEGA"},
                                      {266, "ES6730230001120123456789"}}));
  EXPECT_EQ(records[2], expected(600, {{1, "0319143003"}, {11, "00123/05/2014-012345678Z"}, {46, "  12ADSEPA012345678Z"},
                                      {81, "RCUR"}, {89, "0000000452020091031CAIXESBBXXX"},
                                      {119, "GARCIA LOPEZ DE LA TORRE Y MARTINEZ, JUANITO"},
                                      {403, "AES9121000418450200051332"}, {442, "Recibo n\xFAm.: 00123/05/2014"}}));
  // The record count grows along the closing records: 3, then 4, then 6 in the last, which is
  // every record of the file.
  EXPECT_EQ(records[3], expected(600, {{1, "04ES21000G18412536"}, {38, "20140305"}, {46, "00000000000004520"},
                                      {63, "00000001"}, {71, "0000000003"}}));
  EXPECT_EQ(records[4], expected(600, {{1, "05ES21000G18412536"}, {38, "00000000000004520"}, {55, "00000001"},
                                      {63, "0000000004"}}));
  EXPECT_EQ(records[5], expected(600, {{1, "9900000000000004520"}, {20, "00000001"}, {28, "0000000006"}}));
  const std::string file = sepaFlatFile(records);
  // Each 600-byte record ends in CRLF, the last one included, and no end byte follows: 602 × 6.
  EXPECT_EQ(file.size(), 602u * 6);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

TEST(SepaRecords, TotalsCountEveryDebit) {
  SepaRemittance s = sepa();
  // Two copies of the first debit, set to 1234.05 and 0.50, make three debits totalling 4520 +
  // 123405 + 50 = 127975 cents.
  s.debits.push_back(s.debits[0]);
  s.debits.back().cents = 123405;
  s.debits.push_back(s.debits[0]);
  s.debits.back().cents = 50;
  const std::vector<std::string> records = sepaFlatRecords(s);
  ASSERT_EQ(records.size(), 8u);
  // The second debit's amount sits in 11 digits from position 89.
  EXPECT_EQ(records[3].substr(88, 11), "00000123405");
  // Each closing record carries the 17-digit total, the 8-digit debit count 3 and a 10-digit
  // record count, which reaches 8, the whole file, in the last record.
  EXPECT_EQ(records[5].substr(45, 35), "00000000000127975000000030000000005");
  EXPECT_EQ(records[6].substr(37, 35), "00000000000127975000000030000000006");
  EXPECT_EQ(records[7].substr(0, 37), "9900000000000127975000000030000000008");
}

TEST(SepaAccountChoice, StoredChoiceOverriddenByTheHighestAccountOfTheBank) {
  // Accounts one and three belong to bank 2100; account two belongs to bank 3023.
  const std::array<std::string, 3> accounts = {"21000418450200051332", "30230001120123456789", "21009999999999999999"};
  struct Case {
    int stored;
    std::string bank;
    int choice;
  };
  // Bank 0049 matches no account, so stored 2 stays and stored 0 becomes 1. Bank 2100 overrides
  // stored 1 with its highest account, 3. Bank 3023 gives 2 over stored 3. Stored 7 is out of
  // range and falls back to 1.
  for (const Case& c : std::vector<Case>{{0, "0049", 1}, {2, "0049", 2}, {1, "2100", 3}, {3, "3023", 2}, {7, "", 1}})
    EXPECT_EQ(defaultAccountChoice(accounts, c.stored, c.bank), c.choice) << c.stored << " " << c.bank;
}

}  // namespace
}  // namespace canalix::collection
