// The pain.008.001.02 writer; the document layout is in sepa_xml.h.
#include "collection/sepa_xml.h"

#include <cstdint>
#include <vector>

#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "store/julian.h"

namespace canalix::collection {
namespace {

// Windows-1252 letters 0xC0 to 0xFF without their marks; '\0' where the
// character has no plain letter (×, ÷, Ð, Þ, ß...).
constexpr char kPlain[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',   // C0-CF
    'D', 'N', 'O', 'O', 'O', 'O', 'O', '\0', 'O', 'U', 'U', 'U', 'U', 'Y', '\0', 's',  // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',   // E0-EF
    'd', 'n', 'o', 'o', 'o', 'o', 'o', '\0', 'o', 'u', 'u', 'u', 'u', 'y', '\0', 'y',  // F0-FF
};

// Maps one Windows-1252 byte into the SEPA character set. ASCII letters and digits and the listed
// punctuation pass unchanged; & < > " are kept here and escaped later by leaf. ª and º become 'a'
// and 'o', letters from 0xC0 up go through kPlain, and everything else, including control bytes
// and other bytes from 0x80 up, becomes a blank.
char sepaChar(unsigned char c) {
  if (std::isalnum(c) && c < 0x80) return char(c);
  switch (c) {
    case '/': case '-': case '?': case ':': case '(': case ')': case '.': case ',': case '\'': case '+': case ' ':
    case '&': case '<': case '>': case '"':
      return char(c);
    case 0xAA: return 'a';  // ª
    case 0xBA: return 'o';  // º
    default: break;
  }
  if (c >= 0xC0 && kPlain[c - 0xC0] != '\0') return kPlain[c - 0xC0];
  return ' ';
}

std::string isoDate(store::Date d) {
  // DTOS gives YYYYMMDD, which is cut into YYYY-MM-DD.
  const std::string s = output::DTOS(d);  // YYYYMMDD
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

std::string isoTime(const std::string& hhmmss) {
  // Short times are zero-padded on the left first, so "93000" becomes "09:30:00".
  const std::string t = output::PADL(hhmmss, 6, '0');
  return t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
}

// Identifiers and codes: no blanks inside an IBAN or a BIC.
std::string compact(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

// Builds the document as text, indenting two spaces per open element. Calls to open and close must
// pair in nesting order: close does not check the tag, and only depth_ tracks the level. out_
// starts with the XML declaration, and take moves the text out.
class XmlOut {
 public:
  void open(std::string_view tag, std::string_view attributes = {}) {
    indent();
    out_ += "<" + std::string(tag) + (attributes.empty() ? "" : " " + std::string(attributes)) + ">\n";
    ++depth_;
  }
  void close(std::string_view tag) {
    --depth_;
    indent();
    out_ += "</" + std::string(tag) + ">\n";
  }
  // An element holding `text`, already in the SEPA set and cut; escaped here.
  void leaf(std::string_view tag, std::string_view text, std::string_view attributes = {}) {
    indent();
    out_ += "<" + std::string(tag) + (attributes.empty() ? "" : " " + std::string(attributes)) + ">" +
            output::escapeXml(text) + "</" + std::string(tag) + ">\n";
  }
  // Needs at least one tag. It opens every tag but the last, writes the last as a leaf, then
  // closes the rest innermost first, so {"Dbtr", "Nm"} writes Dbtr, Nm with the text, and /Dbtr on
  // three lines.
  void path(std::initializer_list<std::string_view> tags, std::string_view text) {
    const std::vector<std::string_view> t(tags);
    for (size_t i = 0; i + 1 < t.size(); ++i) open(t[i]);
    leaf(t.back(), text);
    for (size_t i = t.size() - 1; i-- > 0;) close(t[i]);
  }
  std::string take() { return std::move(out_); }
  std::string out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

 private:
  void indent() { out_ += std::string(size_t(depth_) * 2, ' '); }
  int depth_ = 0;
};

// The debits of one sequence type. They are pointers into the remittance's debits, so the
// remittance must outlive the batch.
struct Batch {
  std::string sequence;
  std::vector<const SepaDebit*> debits;
  int64_t total() const {
    int64_t sum = 0;
    for (const SepaDebit* d : debits) sum += d->cents;
    return sum;
  }
};

void agent(XmlOut& x, std::string_view tag, std::string_view bic) {
  x.open(tag);
  x.open("FinInstnId");
  const std::string b = compact(bic);
  // A BIC that is empty once its blanks are removed is written as Othr/Id "NOTPROVIDED" instead of
  // a BIC element.
  if (b.empty())
    x.path({"Othr", "Id"}, "NOTPROVIDED");
  else
    x.leaf("BIC", b);
  x.close("FinInstnId");
  x.close(tag);
}

void account(XmlOut& x, std::string_view tag, std::string_view iban) { x.path({tag, "Id", "IBAN"}, compact(iban)); }

}  // namespace

std::string sepaText(std::string_view tableText, size_t maxLength) {
  std::string out;
  // Each byte becomes exactly one character, so the cut below counts characters. The right trim
  // after cutting drops a blank the cut may leave at the end. Escaping happens later, so the
  // escaped text can be longer than maxLength.
  for (const char c : tableText) out += sepaChar((unsigned char)c);
  out = output::ALLTRIM(out);
  if (out.size() > maxLength) out = output::RTRIM(out.substr(0, maxLength));
  return out;
}

std::string xmlAmount(int64_t cents) {
  const int64_t a = cents < 0 ? -cents : cents;
  // Sign and magnitude are written apart, so -5 cents gives "-0.05" and 4520 gives "45.20".
  return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + output::PADL(std::to_string(a % 100), 2, '0');
}

std::string sepaMessageId(const SepaRemittance& s) {
  const std::string d = output::DTOS(s.creationDate);
  // With a six-digit creation time this is 3 + 8 + 6 + 5 + 8 + 5 = 35 characters.
  return "PRE" + d + s.creationTime + "00001" + d + "00001";
}

std::string sepaXmlFile(const SepaRemittance& s) {
  std::vector<Batch> batches;
  for (const SepaDebit& d : s.debits) {
    const std::string seq = sepaText(d.sequence, 4);
    // Debits are grouped by their cleaned sequence type. Groups keep the order in which each
    // sequence first appears, and every group shares the one collection date.
    auto b = std::find_if(batches.begin(), batches.end(), [&](const Batch& x) { return x.sequence == seq; });
    if (b == batches.end()) b = batches.insert(batches.end(), Batch{seq, {}});
    b->debits.push_back(&d);
  }
  const std::string msgId = sepaMessageId(s);
  XmlOut x;
  x.open("Document", "xmlns=\"" + std::string(kPain008Namespace) + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
  x.open("CstmrDrctDbtInitn");
  x.open("GrpHdr");
  x.leaf("MsgId", msgId);
  x.leaf("CreDtTm", isoDate(s.creationDate) + "T" + isoTime(s.creationTime));
  // The group header counts and sums every debit of the remittance; each PmtInf below counts only
  // its own batch.
  x.leaf("NbOfTxs", std::to_string(s.debits.size()));
  x.leaf("CtrlSum", xmlAmount(s.total()));
  x.open("InitgPty");
  x.leaf("Nm", sepaText(s.presenterName, 70));
  x.path({"Id", "OrgId", "Othr", "Id"}, sepaText(s.presenterId, 35));
  x.close("InitgPty");
  x.close("GrpHdr");
  for (const Batch& b : batches) {
    x.open("PmtInf");
    // The first 17 characters are "PRE", the date and the time. With a four-letter sequence type
    // the identifier is 17 + 1 + 4 + 1 + 8 = 31 characters.
    x.leaf("PmtInfId", msgId.substr(0, 17) + "-" + b.sequence + "-" + output::DTOS(s.collectionDate));
    x.leaf("PmtMtd", "DD");
    x.leaf("BtchBookg", "true");
    x.leaf("NbOfTxs", std::to_string(b.debits.size()));
    x.leaf("CtrlSum", xmlAmount(b.total()));
    x.open("PmtTpInf");
    x.path({"SvcLvl", "Cd"}, "SEPA");
    x.path({"LclInstrm", "Cd"}, "CORE");
    x.leaf("SeqTp", b.sequence);
    x.close("PmtTpInf");
    x.leaf("ReqdColltnDt", isoDate(s.collectionDate));
    x.path({"Cdtr", "Nm"}, sepaText(s.creditorName, 70));
    account(x, "CdtrAcct", s.creditorIban);
    agent(x, "CdtrAgt", s.creditorBic);
    x.leaf("ChrgBr", "SLEV");
    x.open("CdtrSchmeId");
    x.open("Id");
    x.open("PrvtId");
    x.open("Othr");
    x.leaf("Id", sepaText(s.creditorId, 35));
    x.path({"SchmeNm", "Prtry"}, "SEPA");
    x.close("Othr");
    x.close("PrvtId");
    x.close("Id");
    x.close("CdtrSchmeId");
    for (const SepaDebit* d : b.debits) {
      x.open("DrctDbtTxInf");
      x.path({"PmtId", "EndToEndId"}, sepaText(d->endToEnd, 35));
      x.leaf("InstdAmt", xmlAmount(d->cents), "Ccy=\"EUR\"");
      x.open("DrctDbtTx");
      x.open("MndtRltdInf");
      x.leaf("MndtId", sepaText(d->mandate, 35));
      x.leaf("DtOfSgntr", isoDate(d->mandateDate));
      x.close("MndtRltdInf");
      x.close("DrctDbtTx");
      agent(x, "DbtrAgt", d->bic);
      x.path({"Dbtr", "Nm"}, sepaText(d->name, 70));
      // The debtor's IBAN is its prefix and its account run together; account() then removes any
      // blanks.
      account(x, "DbtrAcct", d->ibanPrefix + d->account);
      x.path({"RmtInf", "Ustrd"}, sepaText(d->information, 140));
      x.close("DrctDbtTxInf");
    }
    x.close("PmtInf");
  }
  x.close("CstmrDrctDbtInitn");
  x.close("Document");
  return x.take();
}

}  // namespace canalix::collection
