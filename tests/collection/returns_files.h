// Returns files as a bank would send them back for a remittance the program
// wrote: the flat Cuaderno 19-14 form built from the .Q19 file's own debit
// records, and the pain.002 status report built from chosen transactions.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "collection/remittance.h"
#include "common/demo_community.h"
#include "output/text_format.h"

namespace canalix::collection::testing {

// One demonstration community for the test program's remittance and returns
// tests, written once (it takes a while).
inline canalix::testing::DemoCommunity& sharedDemo() {
  static canalix::testing::DemoCommunity demo;
  return demo;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> fileLines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

struct Returned {
  std::string endToEnd;  // the debit returned
  std::string reason;    // ISO code
};

// The flat returns file of remittance `q19`: its presenter and creditor
// records, the debit records of `returned` with the reason at 582 and the
// date at 586, and totals that count them.
inline std::string flatReturns(const std::string& q19, const std::vector<Returned>& returned,
                               const std::string& date = "20140310") {
  std::vector<std::string> out;
  int64_t sum = 0;
  std::string creditor;
  for (const std::string& r : fileLines(q19)) {
    if (r.substr(0, 2) == "01") out.push_back(r);
    if (r.substr(0, 2) == "02") {
      out.push_back(r);
      creditor = r.substr(10, 35);
    }
    if (r.substr(0, 2) != "03") continue;
    for (const Returned& x : returned) {
      if (output::ALLTRIM(r.substr(10, 35)) != x.endToEnd) continue;
      std::string rec = r;
      rec.replace(581, 4, x.reason + std::string(4 - x.reason.size(), ' '));
      rec.replace(585, 8, date);
      sum += std::stoll(r.substr(88, 11));
      out.push_back(rec);
    }
  }
  const size_t n = out.size() - 2;
  const auto pad = [](std::string s) { return s + std::string(600 - s.size(), ' '); };
  out.push_back(pad("04" + creditor + date + centsField(sum, 17) + centsField(int64_t(n), 8) + centsField(int64_t(n) + 2, 10)));
  out.push_back(pad("05" + creditor + centsField(sum, 17) + centsField(int64_t(n), 8) + centsField(int64_t(n) + 3, 10)));
  out.push_back(pad("99" + centsField(sum, 17) + centsField(int64_t(n), 8) + centsField(int64_t(n) + 5, 10)));
  return recordLines(out);
}

struct Rejected {
  std::string endToEnd, amount, iban, reason, creditorId, information;
};

// A pain.002.001.03 report rejecting `txs`.
inline std::string pain002(const std::vector<Rejected>& txs,
                           const std::string& ns = "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03") {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"" + ns +
                  "\">\n<CstmrPmtStsRpt>\n<GrpHdr><MsgId>BANCO-0001</MsgId><CreDtTm>2014-03-10T09:30:00</CreDtTm>"
                  "</GrpHdr>\n<OrgnlGrpInfAndSts><OrgnlMsgId>PRE</OrgnlMsgId><OrgnlMsgNmId>pain.008.001.02</OrgnlMsgNmId>"
                  "</OrgnlGrpInfAndSts>\n<OrgnlPmtInfAndSts><OrgnlPmtInfId>P</OrgnlPmtInfId>\n";
  for (const Rejected& t : txs) {
    x += "<TxInfAndSts><OrgnlEndToEndId>" + t.endToEnd + "</OrgnlEndToEndId><TxSts>RJCT</TxSts>";
    x += "<StsRsnInf><Rsn><Cd>" + t.reason + "</Cd></Rsn></StsRsnInf><OrgnlTxRef>";
    if (!t.amount.empty()) x += "<Amt><InstdAmt Ccy=\"EUR\">" + t.amount + "</InstdAmt></Amt>";
    if (!t.creditorId.empty())
      x += "<CdtrSchmeId><Id><PrvtId><Othr><Id>" + t.creditorId + "</Id></Othr></PrvtId></Id></CdtrSchmeId>";
    if (!t.information.empty()) x += "<RmtInf><Ustrd>" + t.information + "</Ustrd></RmtInf>";
    if (!t.iban.empty()) x += "<DbtrAcct><Id><IBAN>" + t.iban + "</IBAN></Id></DbtrAcct>";
    x += "</OrgnlTxRef></TxInfAndSts>\n";
  }
  return x + "</OrgnlPmtInfAndSts>\n</CstmrPmtStsRpt>\n</Document>\n";
}

}  // namespace canalix::collection::testing
