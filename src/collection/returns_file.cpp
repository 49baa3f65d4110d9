// The returns of a SEPA remittance; the two file forms and the rules are in
// returns_file.h.
#include "collection/returns_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "collection/area_place.h"
#include "collection/payments_file.h"
#include "collection/remittance.h"
#include "collection/xml_reader.h"
#include "members/bank_codes.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/report.h"
#include "output/text_format.h"
#include "store/julian.h"
#include "store/work_folder.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {

using output::ALLTRIM;

namespace {

// The published ISO 20022 reasons of a SEPA direct-debit reject or return.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kReasons = {{
    {"AC01", "Número de cuenta incorrecto"},
    {"AC04", "Cuenta cancelada"},
    {"AC06", "Cuenta bloqueada"},
    {"AC13", "La cuenta del deudor es de un consumidor"},
    {"AG01", "Operación no permitida en esta cuenta"},
    {"AG02", "Código de operación no válido"},
    {"AM04", "Saldo insuficiente"},
    {"AM05", "Operación duplicada"},
    {"BE01", "El titular no coincide con la cuenta"},
    {"BE05", "Acreedor no reconocido"},
    {"CNOR", "Entidad del acreedor no registrada"},
    {"DNOR", "Entidad del deudor no registrada"},
    {"FF01", "Formato de fichero no válido"},
    {"MD01", "Sin mandato"},
    {"MD02", "Faltan datos del mandato o son incorrectos"},
    {"MD06", "Devolución solicitada por el deudor"},
    {"MD07", "Deudor fallecido"},
    {"MS02", "Rechazo del deudor sin motivo indicado"},
    {"MS03", "Rechazo de la entidad sin motivo indicado"},
    {"RC01", "Código BIC incorrecto"},
    {"RR01", "Falta la cuenta o la identificación del deudor"},
    {"RR02", "Falta el nombre o la dirección del deudor"},
    {"RR03", "Falta el nombre o la dirección del acreedor"},
    {"RR04", "Motivo regulatorio"},
    {"SL01", "Servicios específicos de la entidad del deudor"},
    {"TM01", "Recibido fuera de plazo"},
}};

// Every record of the flat form is exactly this many characters once its line ending is stripped.
// readFlat refuses any other length before it reads a single field.
constexpr size_t kFlatWidth = 600;

// Reads the field that starts at the 1-based position `first` and is `width` characters wide, with
// surrounding blanks trimmed. A start past the record's end gives an empty text, and a width that
// runs past the end is cut short by substr. For example, field(r, 582, 4) reads characters 582 to
// 585.
std::string field(std::string_view record, int first, int width) {
  const size_t at = size_t(first - 1);
  if (at >= record.size()) return {};
  return ALLTRIM(record.substr(at, size_t(width)));
}

// True only for a non-empty text made of ASCII digits. Signs, blanks and dots all fail.
bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Turns an eight-digit YYYYMMDD text into a date. Any other length, any non-digit, or an
// impossible day such as "20140230" gives an empty Date, so callers test for empty instead of
// catching exceptions.
store::Date ymdDate(std::string_view s) {
  if (s.size() != 8 || !digits(s)) return {};
  const int y = std::stoi(std::string(s.substr(0, 4))), m = std::stoi(std::string(s.substr(4, 2))),
            d = std::stoi(std::string(s.substr(6, 2)));
  return store::validYmd(y, m, d) ? store::makeDate(y, m, d) : store::Date{};
}

// "2014-03-05" or "2014-03-05T10:00:00"
store::Date isoDate(std::string_view s) {
  // Only the first ten characters are checked and used, so any time part after them is ignored.
  // They are reordered into YYYYMMDD; for example "2014-03-05T10:00:00" becomes "20140305" and is
  // then checked by ymdDate.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return {};
  return ymdDate(std::string(s.substr(0, 4)) + std::string(s.substr(5, 2)) + std::string(s.substr(8, 2)));
}

// "45.20" -> 4520; -1 when not an amount.
int64_t xmlCents(std::string_view s) {
  // Splits the text at the first dot. With no dot the whole text is taken as euros and the cents
  // part is empty.
  const size_t dot = s.find('.');
  const std::string whole(s.substr(0, dot));
  std::string frac = dot == std::string_view::npos ? std::string() : std::string(s.substr(dot + 1));
  // Refuses a sign, an empty whole part (".5"), more than 12 euro digits or more than two
  // decimals. The 12-digit limit keeps the whole part times 100 well within int64_t.
  if (!digits(whole) || whole.size() > 12 || frac.size() > 2 || (!frac.empty() && !digits(frac))) return -1;
  // The cents are padded on the right, so "45.2" gives 45 * 100 + 20 = 4520, and "45" gives 4500.
  frac.resize(2, '0');
  return std::stoll(whole) * 100 + std::stoll(frac);
}

// Builds a file that is taken as a whole failure. A non-empty fault makes processReturnsFile apply
// none of the file's returns.
ReturnsFile refused(std::string form, std::string why) {
  ReturnsFile f;
  f.form = std::move(form);
  f.fault = std::move(why);
  return f;
}

// The kind of a flat record: '1' presenter, '2' creditor, '3' debit, '4' and
// '5' totals. Banks code the records of a returns file as the remittance's
// ("01" to "05") or in their own series ("21" to "25"); both are read.
char recordKind(std::string_view r) {
  // Accepts both numbering series by testing only the first character ('0' or '2') and reading the
  // kind from the second. "03" and "23" both give '3', while "99" and "13" give '\0'.
  return r.size() >= 2 && (r[0] == '0' || r[0] == '2') && r[1] >= '1' && r[1] <= '5' ? r[1] : '\0';
}

// Reads the flat form in two passes. The first splits the bytes into lines and checks each one's
// width. The second picks the creditor headers and the debit records out of the checked lines. Any
// structural fault refuses the whole file, so no return is ever applied from a partly read file.
ReturnsFile readFlat(std::string_view bytes) {
  const std::string form = "Cuaderno 19-14";
  std::vector<std::string_view> records;
  // Splits at LF only, so a CR before it is stripped on the next lines, and a last line without a
  // line ending is still read.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    // Blank lines and a line holding only that single control byte are skipped rather than
    // refused, so they do not count as records.
    if (line.empty() || line == "\x1A") continue;
    // The record number in the message counts only the records already accepted, not the skipped
    // blank lines.
    if (line.size() != kFlatWidth)
      return refused(form, "Fichero incompleto o dañado: el registro " + std::to_string(records.size() + 1) +
                               " tiene " + std::to_string(line.size()) + " caracteres en lugar de 600.");
    records.push_back(line);
  }
  // The presenter record must come first. This is the same test readReturnsFile used to choose
  // this form.
  if (records.empty() || recordKind(records.front()) != '1')
    return refused(form, "No es un fichero de devoluciones: falta el registro de presentador.");
  // The last record must start with "99". recordKind gives '\0' for it, so the loop below ignores
  // it and only the count check reads it.
  if (records.back().substr(0, 2) != "99")
    return refused(form, "Fichero incompleto: falta el registro de totales generales.");
  ReturnsFile f;
  f.form = form;
  // The presenter and total records fall through without being read. Only kinds '2' and '3' take
  // data.
  for (const std::string_view r : records) {
    const char kind = recordKind(r);
    if (kind == '2') {
      const std::string id = field(r, 11, 35);
      // Every creditor header must name the same identifier. A second, different one refuses the
      // file instead of mixing returns of two creditors.
      if (!f.creditorId.empty() && id != f.creditorId)
        return refused(form, "El fichero mezcla devoluciones de varios acreedores.");
      f.creditorId = id;
    } else if (kind == '3') {
      ReturnRecord x;
      x.endToEnd = field(r, 11, 35);
      const std::string amount = field(r, 89, 11);
      // A blank or non-numeric amount becomes -1. That value turns off both the amount checks and
      // the information fallback of findReceipt.
      x.cents = digits(amount) ? std::stoll(amount) : -1;
      x.iban = field(r, 404, 34);
      x.name = output::utf8FromCp1252(field(r, 119, 70));
      x.information = field(r, 442, 140);
      x.reason = field(r, 582, 4);
      x.returnDate = ymdDate(field(r, 586, 8));
      // Each debit takes the identifier of the last creditor header before it, which is empty if
      // none came first.
      x.creditorId = f.creditorId;
      f.returns.push_back(std::move(x));
    }
  }
  // The debit count sits at positions 20 to 27 of the general total and must equal the number of
  // debit records read. For example, a file with three 03 or 23 records must have "00000003"
  // there.
  const std::string count = field(records.back(), 20, 8);
  if (!digits(count) || std::stoul(count) != f.returns.size())
    return refused(form, "Fichero incompleto: el total general cuenta " + count + " devoluciones y el fichero trae " +
                             std::to_string(f.returns.size()) + ".");
  return f;
}

// Adds every element named `name` at any depth below `e`, parent before its descendants, in
// document order. Elements nested inside a match are still searched.
void collect(const XmlElement& e, std::string_view name, std::vector<const XmlElement*>& out) {
  for (const XmlElement& c : e.children) {
    if (c.name == name) out.push_back(&c);
    collect(c, name, out);
  }
}

// Reads the XML form. Root checks come first, then every transaction status entry anywhere under
// the report is read. A file with no rejected entries is still a valid file with no returns.
ReturnsFile readPain002(std::string_view bytes, store::Date today) {
  const std::string form = "pain.002";
  XmlElement root;
  std::string error;
  if (!parseXml(bytes, root, error)) return refused(form, "El fichero no es un XML completo y válido: " + error + ".");
  // The root must be Document, its namespace must start with kPain002Prefix (so any pain.002.001
  // version is accepted), and it must have a CstmrPmtStsRpt child.
  if (root.name != "Document" || root.ns.rfind(kPain002Prefix, 0) != 0 || !root.child("CstmrPmtStsRpt"))
    return refused(form, "El XML no es un informe de estado de adeudos (pain.002): su espacio de nombres es \"" +
                             root.ns + "\".");
  const XmlElement& report = *root.child("CstmrPmtStsRpt");
  const store::Date fileDate = isoDate(report.textAt("GrpHdr/CreDtTm"));
  ReturnsFile f;
  f.form = form;
  std::vector<const XmlElement*> txs;
  collect(report, "TxInfAndSts", txs);
  for (const XmlElement* tx : txs) {
    const std::string status = tx->textAt("TxSts");
    // An entry with no TxSts is treated as rejected, so only an explicit status other than RJCT is
    // skipped.
    if (!status.empty() && status != "RJCT") continue;  // accepted or pending: not a return
    ReturnRecord x;
    x.endToEnd = ALLTRIM(tx->textAt("OrgnlEndToEndId"));
    x.reason = ALLTRIM(tx->textAt("StsRsnInf/Rsn/Cd"));
    const XmlElement* ref = tx->child("OrgnlTxRef");
    if (ref) {
      const std::string amount = ref->textAt("Amt/InstdAmt");
      // Without OrgnlTxRef, or without an amount in it, cents stays -1. An amount that is present
      // but malformed also gives -1, through xmlCents.
      x.cents = amount.empty() ? -1 : xmlCents(ALLTRIM(amount));
      x.creditorId = ALLTRIM(ref->textAt("CdtrSchmeId/Id/PrvtId/Othr/Id"));
      x.iban = ALLTRIM(ref->textAt("DbtrAcct/Id/IBAN"));
      x.name = ALLTRIM(ref->textAt("Dbtr/Nm"));
      // The XML text is UTF-8 while ReturnRecord::information is table text. This conversion lets
      // findReceipt convert it back the same way as for the flat form.
      x.information = output::cp1252FromUtf8(ALLTRIM(ref->textAt("RmtInf/Ustrd")));
    }
    x.returnDate = isoDate(tx->textAt("AccptncDtTm"));
    // The return's date comes from AccptncDtTm first, then from the report's creation date, and
    // from `today` only when both are missing or unreadable.
    if (x.returnDate.empty()) x.returnDate = fileDate.empty() ? today : fileDate;
    // The file's creditor is the first non-empty creditor identifier among the rejected entries.
    // The other entries are still checked one by one in applyReturn.
    if (f.creditorId.empty()) f.creditorId = x.creditorId;
    f.returns.push_back(std::move(x));
  }
  return f;
}

// The receipt key a reference "P/NN/AAAA" (the parcel maybe trimmed) names.
struct ReceiptKey {
  // Text fields split out of a reference, such as parcela "12", numRecibo "03", ano "2014" and nif
  // empty. They are filled in even when ok is false.
  std::string parcela, numRecibo, ano, nif;
  bool ok = false;
};

// Splits at the first two slashes. For example, "00012/03/2014-X1" gives parcel "00012", number
// "03", year "2014" and NIF "X1". Text without two slashes returns with ok false.
ReceiptKey parseReference(std::string_view ref) {
  ReceiptKey k;
  const size_t s1 = ref.find('/');
  if (s1 == std::string_view::npos) return k;
  const size_t s2 = ref.find('/', s1 + 1);
  if (s2 == std::string_view::npos) return k;
  k.parcela = ALLTRIM(ref.substr(0, s1));
  k.numRecibo = std::string(ref.substr(s1 + 1, s2 - s1 - 1));
  const std::string_view rest = ref.substr(s2 + 1);
  k.ano = std::string(rest.substr(0, 4));
  // The NIF is taken only when something follows the '-' after the year.
  if (rest.size() > 5 && rest[4] == '-') k.nif = ALLTRIM(rest.substr(5));
  k.ok = !k.parcela.empty() && k.parcela.size() <= 5 && k.numRecibo.size() == 2 && digits(k.numRecibo) &&
         k.ano.size() == 4 && digits(k.ano) && (rest.size() == 4 || rest[4] == '-' || rest[4] == ' ');
  return k;
}

// Positions RECIBOS on the receipt of `k`, whose parcel may have been
// written trimmed: the stored parcel is tried as written, filled on the left
// with zeros and with blanks, and on the right with blanks.
bool seekReceipt(store::WorkArea& recibos, const ReceiptKey& k) {
  // ANO4 is keyed on Ano + NumRecibo + Numparcela. seekReceipt builds its keys in that same order.
  recibos.DBSETORDER(recibos.orderNumber("ANO4"));
  // For the parcel "12" the tries are "12   ", "00012" and "   12" in that order, and the first
  // exact hit wins.
  for (const std::string& p : {output::PADR(k.parcela, 5), output::PADL(k.parcela, 5, '0'), output::PADL(k.parcela, 5)}) {
    const std::string key = k.ano + k.numRecibo + p;
    // After DBSEEK, the three fields of the record reached are compared with the key again. Only
    // an exact match counts, so a near record is never taken.
    if (recibos.DBSEEK(store::Value(key)) &&
        recibos.getText("Ano") + recibos.getText("NumRecibo") + recibos.getText("Numparcela") == key)
      return true;
  }
  return false;
}

// The account (CCC) of an IBAN "ESkk" + 20 digits, or the text as it is.
std::string accountOf(std::string_view iban) {
  const std::string s = ALLTRIM(iban);
  // Only a 24-character Spanish IBAN is cut, and the first four characters are dropped. Any other
  // text comes back trimmed but otherwise unchanged, so it is compared as it is with Cuenta.
  return s.size() == 24 && s.substr(0, 2) == "ES" ? s.substr(4) : s;
}

// Leaves RECIBOS on the receipt when it returns true. The reference path wins when it parses, the
// receipt exists, and the NIF is absent or matches. Otherwise the information path is tried, with
// stricter conditions.
bool findReceipt(store::WorkArea& recibos, const ReturnRecord& r) {
  if (const ReceiptKey k = parseReference(r.endToEnd); k.ok && seekReceipt(recibos, k)) {
    if (k.nif.empty() || ALLTRIM(recibos.getText("Nif")) == k.nif) return true;
  }
  // Without a usable reference: the receipt the remittance information names,
  // taken only when its amount and account are the return's too.
  const std::string info = output::utf8FromCp1252(r.information);
  // The reference is read from after the first colon, so information such as "Recibo núm.:
  // 12/03/2014" gives "12/03/2014".
  const size_t colon = info.find(':');
  // The fallback needs a known amount. With cents -1 it could not confirm the receipt, so it gives
  // up.
  if (colon == std::string::npos || r.cents < 0) return false;
  const ReceiptKey k = parseReference(ALLTRIM(info.substr(colon + 1)));
  if (!k.ok || !seekReceipt(recibos, k)) return false;
  return toCents(recibos.getNumber("ITotalyR")) == r.cents &&
         ALLTRIM(recibos.getText("Cuenta")) == accountOf(r.iban);
}

// The DEVOLUCI row of this same return (receipt, reference, date and reason), if kept.
bool keptBefore(store::WorkArea& dev, const std::string& key, const ReturnRecord& r, store::Date& when) {
  // RECIBO is keyed on Numparcela + Ano + NumRecibo. The caller's key is built in that order,
  // unlike the ANO4 keys of seekReceipt.
  dev.DBSETORDER(dev.orderNumber("RECIBO"));
  if (!dev.DBSEEK(store::Value(key))) return false;
  // Walks every DEVOLUCI row of the receipt. A row counts as this return only if the date, the
  // reason and the reference all match. A return of the same receipt on another date, or for
  // another reason, is a new one.
  for (; !dev.Eof() && dev.getText("Numparcela") + dev.getText("Ano") + dev.getText("NumRecibo") == key; dev.DBSKIP()) {
    if (dev.getDate("FDevol") == r.returnDate && ALLTRIM(dev.getText("Motivo")) == r.reason &&
        ALLTRIM(dev.getText("Referencia")) == ALLTRIM(r.endToEnd)) {
      when = dev.getDate("FLectura");
      return true;
    }
  }
  return false;
}

// Fills `row` with the outcome of one return. Checks run in a fixed order and the first failure
// ends it with its observa. The order is: creditor, receipt, reason, already kept, payment kind,
// unpaid, amount. Only a return that passes all of them changes RECIBOS and DEVOLUCI.
void applyReturn(ui::UiPort& ui, store::Workspace& ws, ReturnResult& row, const std::string& fileName,
                 const std::vector<std::string>& ours, store::Date today, const store::Sleeper& sleep) {
  const ReturnRecord& r = row.record;
  row.reasonText = std::string(returnReasonText(r.reason));
  // A return with no creditor identifier is not refused here. Only one that names another creditor
  // is.
  if (!r.creditorId.empty() && !isCommunityCreditor(ours, r.creditorId)) {
    row.observa = "No anotada. La devolución es de otro acreedor (" + output::utf8FromCp1252(r.creditorId) + ").";
    return;
  }
  store::WorkArea& recibos = ws.area("RECIBOS");
  if (!findReceipt(recibos, r)) {
    row.observa = std::string(kReturnUnknownReceipt);
    return;
  }
  // The receipt's data is copied before the remaining checks, so every later outcome shows which
  // receipt it was about.
  row.parcela = recibos.getText("Numparcela");
  row.numRecibo = recibos.getText("NumRecibo");
  row.ano = recibos.getText("Ano");
  row.numSocio = recibos.getText("NumSocio");
  row.nombre = recibos.getText("Nombre");
  if (row.reasonText.empty()) {
    row.observa = std::string(kReturnReason) + (r.reason.empty() ? "(ninguno)" : output::utf8FromCp1252(r.reason));
    return;
  }
  store::WorkArea& dev = ws.area(std::string(kReturnsTable));
  const std::string key = row.parcela + row.ano + row.numRecibo;
  // This check comes before the payment checks. A return already kept reports when it was first
  // read, instead of reporting that the receipt is unpaid (which its first reading caused).
  if (store::Date when; keptBefore(dev, key, r, when)) {
    row.before = true;
    row.observa = std::string(kReturnBefore) + output::DTOC(when);
    return;
  }
  // A receipt whose Pago is 3 is never changed; it gets the kReturnCash result.
  if (int(recibos.getNumber("Pago")) == 3) {
    row.observa = std::string(kReturnCash);
    return;
  }
  if (recibos.getDate("FPago").empty()) {
    row.observa = std::string(kReturnUnpaid);
    return;
  }
  // Amounts are compared only when the file gives one. A -1 skips the check, and a reference match
  // alone then decides.
  if (r.cents >= 0 && toCents(recibos.getNumber("ITotalyR")) != r.cents) {
    row.observa = std::string(kReturnAmount);
    return;
  }
  const ui::LockRequest lock{.sleep = sleep};
  // The receipt is made unpaid first, by emptying FPago. If the lock cannot be had, nothing has
  // changed, and DEVOLUCI is not touched.
  if (!ui::writeRecord(ui, recibos, [](store::WorkArea& a) { a.put("FPago", store::Date{}); }, lock)) {
    row.observa = std::string(kReturnLocked);
    return;
  }
  // The DEVOLUCI row uses the same wait as the receipt and only differs in asking for a new record
  // to be appended.
  ui::LockRequest append = lock;
  append.append = true;
  const bool kept = ui::writeRecord(
      ui, dev,
      [&](store::WorkArea& d) {
        d.put("Ano", row.ano);
        d.put("NumRecibo", row.numRecibo);
        d.put("Numparcela", row.parcela);
        d.put("FDevol", r.returnDate);
        // The amount kept is the receipt's own, not the file's, so a return without an amount
        // still keeps one.
        d.put("Importe", double(toCents(recibos.getNumber("ITotalyR"))) / 100.0);
        d.put("Motivo", r.reason);
        d.put("TMotivo", output::cp1252FromUtf8(row.reasonText));
        // The reference is cut to 35 characters and the file name (as table text) to 42 before
        // they are stored.
        d.put("Referencia", r.endToEnd.substr(0, 35));
        d.put("Fichero", output::cp1252FromUtf8(fileName).substr(0, 42));
        d.put("FLectura", today);
      },
      append);
  // taken is set even when the row could not be kept. The receipt is already unpaid, and a second
  // reading of the file will then report kReturnUnpaid.
  row.taken = true;
  // The receipt is unpaid either way; a return that could not be kept says so.
  row.observa = kept ? std::string(kReturnTaken) : std::string(kReturnNotKept);
}

}  // namespace

// Linear search of the 26 codes. The comparison is exact and case-sensitive, so a code like "am04"
// is unknown and applyReturn reports it as such.
std::string_view returnReasonText(std::string_view code) {
  for (const auto& [c, t] : kReasons)
    if (c == code) return t;
  return {};
}

std::vector<std::pair<std::string_view, std::string_view>> returnReasons() {
  // Copies the table in its own order. The views point into kReasons, so they stay valid for the
  // life of the program.
  return {kReasons.begin(), kReasons.end()};
}

std::string returnReference(const ReturnResult& r) {
  // With no receipt found the parcel is empty and the reference is blank. Otherwise it is, for
  // example, "00012/03/2014".
  return r.parcela.empty() ? std::string() : r.parcela + "/" + r.numRecibo + "/" + r.ano;
}

int ReturnsRun::taken() const {
  // Counts rows whose receipt was made unpaid in this run, including rows whose DEVOLUCI record
  // could not be kept.
  return int(std::count_if(rows.begin(), rows.end(), [](const ReturnResult& r) { return r.taken; }));
}

// Chooses the form from the first significant byte. A three-byte marker and any leading blanks,
// tabs, CR or LF are skipped first.
ReturnsFile readReturnsFile(std::string_view bytes, store::Date today) {
  size_t first = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") first = 3;
  while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\r' || bytes[first] == '\n' || bytes[first] == '\t'))
    ++first;
  if (bytes.size() == first) return refused("", "El fichero está vacío.");
  // The whole of `bytes` goes to the XML reader, and only the flat reader gets the text from
  // `first` on.
  if (bytes[first] == '<') return readPain002(bytes, today);
  // recordKind needs two characters. A single significant byte gives '\0' and falls through to the
  // refusal.
  if (recordKind(bytes.substr(first, 2)) == '1') return readFlat(bytes.substr(first));
  return refused("", "No es un fichero de devoluciones de Cuaderno 19-14 ni un informe pain.002.");
}

// Stands on FRECU2's first record. The NIF comes from Nif19, or from CoCif when Nif19 is blank.
// Four identifiers are built, one for each of Subfijo1, Subfijo2, Subfijo3 and Subfijo, with "000"
// standing in for a blank suffix. Equal suffixes give equal identifiers, which isCommunityCreditor
// accepts just the same.
std::vector<std::string> communityCreditorIds(store::Workspace& ws) {
  store::WorkArea& f = ws.area("FRECU2");
  f.DBGOTO(1);
  std::string nif = ALLTRIM(f.getText("Nif19"));
  if (nif.empty()) nif = ALLTRIM(f.getText("CoCif"));
  std::vector<std::string> ids;
  for (const char* suffix : {"Subfijo1", "Subfijo2", "Subfijo3", "Subfijo"}) {
    std::string s = ALLTRIM(f.getText(suffix));
    if (s.empty()) s = "000";
    ids.push_back(ALLTRIM(members::CALCULAIDENTIFICADOR(s, nif)));
  }
  return ids;
}

bool isCommunityCreditor(const std::vector<std::string>& ours, std::string_view id) {
  const std::string theirs = ALLTRIM(id);
  // Characters 4 to 6 are skipped, so "ES12ABC..." and "ES12000..." are equal when the rest
  // agrees. An identifier shorter than 8 characters is never ours.
  if (theirs.size() < 8) return false;
  return std::any_of(ours.begin(), ours.end(), [&](const std::string& o) {
    return o.size() >= 8 && o.substr(0, 4) == theirs.substr(0, 4) && o.substr(7) == theirs.substr(7);
  });
}

// Always returns at least one row when the file is refused. Otherwise there is one row for each
// return, in file order. Each return goes through applyReturn independently, so a failure on one
// does not stop the others.
ReturnsRun processReturnsFile(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& file,
                              store::Date today, store::Sleeper sleep) {
  ReturnsRun run;
  run.fileName = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // A file that cannot be opened or read becomes a refused file with an empty form, and goes down
  // the same one-row path as a malformed one.
  if (!in || in.bad()) {
    run.file = refused("", "No se puede leer el fichero " + run.fileName + ".");
  } else {
    run.file = readReturnsFile(text.str(), today);
  }
  const std::vector<std::string> ours = communityCreditorIds(ws);
  // The whole file is refused when the creditor it names is not ours. A file naming no creditor
  // passes here, and each return is checked in applyReturn.
  if (run.file.fault.empty() && !run.file.creditorId.empty() && !isCommunityCreditor(ours, run.file.creditorId))
    run.file.fault = "El fichero es de otro acreedor (" + output::utf8FromCp1252(run.file.creditorId) +
                     "), no de esta Comunidad.";
  if (!run.file.fault.empty()) {
    ReturnResult row;
    row.observa = run.file.fault;
    run.rows.push_back(std::move(row));
    return run;
  }
  // Both are held for the whole loop, while applyReturn changes the order of both areas and moves
  // them.
  AreaPlace keep(ws.area("RECIBOS"));
  AreaPlace keepReturns(ws.area(std::string(kReturnsTable)));
  for (const ReturnRecord& r : run.file.returns) {
    ReturnResult row;
    row.record = r;
    applyReturn(ui, ws, row, run.fileName, ours, today, sleep);
    run.rows.push_back(std::move(row));
  }
  return run;
}

std::optional<KeptReturn> lastReturn(store::Workspace& ws, std::string_view numparcela, std::string_view ano,
                                     std::string_view numRecibo) {
  // When DEVOLUCI is not open there is no history, and nothing is opened here.
  if (!ws.used(std::string(kReturnsTable))) return std::nullopt;
  store::WorkArea& dev = ws.area(std::string(kReturnsTable));
  AreaPlace keep(dev);
  dev.DBSETORDER(dev.orderNumber("RECIBO"));
  const std::string key = std::string(numparcela) + std::string(ano) + std::string(numRecibo);
  std::optional<KeptReturn> last;
  if (!dev.DBSEEK(store::Value(key))) return last;
  // Keeps the return with the latest FDevol. With >=, an equal date later in RECIBO order replaces
  // the earlier one.
  for (; !dev.Eof() && dev.getText("Numparcela") + dev.getText("Ano") + dev.getText("NumRecibo") == key; dev.DBSKIP())
    if (!last || dev.getDate("FDevol").julian >= last->date.julian)
      last = KeptReturn{dev.getDate("FDevol"), ALLTRIM(dev.getText("Motivo")),
                        output::utf8FromCp1252(ALLTRIM(dev.getText("TMotivo")))};
  return last;
}

std::string returnNote(store::Workspace& ws, const store::WorkArea& recibos) {
  // A note is given only for an unpaid receipt. A receipt that was paid again after a return gets
  // none.
  if (recibos.Eof() || !recibos.getDate("FPago").empty()) return {};
  const std::optional<KeptReturn> r =
      lastReturn(ws, recibos.getText("Numparcela"), recibos.getText("Ano"), recibos.getText("NumRecibo"));
  if (!r) return {};
  return "Devuelto el " + output::DTOC(r->date) + " - " + r->reason + " " + r->text;
}

std::string returnsReportName(std::string_view fileName) {
  return "Listado de devoluciones del fichero " + std::string(fileName);
}

// Copies the rows into a temporary DEVRES table, draws the report from it, then closes the work
// folder's areas and deletes the table file. A failed delete is ignored through the error code.
bool REPORTEDEVOLUCIONES(output::PageCanvas& job, ui::UiPort& ui, const ReturnsRun& run) {
  // The rows go through a work table of the private work folder, which the report walks.
  store::Workspace work(store::privateWorkFolder());
  const std::string alias = "DEVRES";
  work.DBCREATE(alias + ".DBF", {{"FDEVOL", 'D', 8, 0},
                                 {"IMPORTE", 'N', 10, 2},
                                 {"REFER", 'C', 13, 0},
                                 {"SOCIO", 'C', 4, 0},
                                 {"NOMBRE", 'C', 45, 0},
                                 {"MOTIVO", 'C', 4, 0},
                                 {"TMOTIVO", 'C', 60, 0},
                                 {"OBSERVA", 'C', 70, 0}});
  work.DBUSEAREA(true, alias + ".DBF", alias, false, false, store::OpenIndex::kNone);
  store::WorkArea& area = work.area(alias);
  for (const ReturnResult& r : run.rows) {
    area.DBAPPEND();
    area.put("FDEVOL", r.record.returnDate);
    // A return without an amount leaves IMPORTE empty, so it adds nothing to the column's total.
    if (r.record.cents >= 0) area.put("IMPORTE", double(r.record.cents) / 100.0);
    area.put("REFER", returnReference(r));
    area.put("SOCIO", r.numSocio);
    // When no receipt was found, the file's debtor name is shown instead, converted to table text
    // like the other UTF-8 texts.
    area.put("NOMBRE", r.nombre.empty() ? output::cp1252FromUtf8(r.record.name) : r.nombre);
    area.put("MOTIVO", r.record.reason);
    area.put("TMOTIVO", output::cp1252FromUtf8(r.reasonText));
    area.put("OBSERVA", output::cp1252FromUtf8(r.observa));
    area.DBRUNLOCK();
  }
  area.DBCOMMIT();
  output::ReportHeading heading;
  heading.documentName = returnsReportName(run.fileName);
  heading.titleLines = {output::text("Fecha de lectura: " + output::DTOC(output::DATE()))};
  heading.headerLines = {output::text(returnsReportName(run.fileName) + " (" + run.file.form + ")  ( " +
                                      std::to_string(run.file.returns.size()) + " devoluciones, " +
                                      std::to_string(run.taken()) + " anotadas ) ")};
  heading.fonts = {output::PrintFont{"Arial", 8, false}};  // the reason and the result whole on a landscape sheet
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  pageFooter(*r);
  auto column = [r](const char* title, output::ValueProducer data, int size, bool total, const char* align) {
    addResultsColumn(*r, title, std::move(data), size, total, align);
  };
  // The texts are cut to 28, 40 and 50 characters for their columns, from table fields of 45, 60
  // and 70.
  auto cut = [&area](const char* f, size_t n) { return cutField(area, f, n); };
  column("F.Devol.", output::field(area, "FDEVOL"), 8, false, "CENTER");
  column("Importe", output::field(area, "IMPORTE"), 10, true, "RIGHT");
  column("Recibo", output::field(area, "REFER"), 11, false, "CENTER");
  column("Socio", output::field(area, "SOCIO"), 4, false, "");
  column("Nombre", cut("NOMBRE", 28), 24, false, "LEFT");
  column("Motivo", output::field(area, "MOTIVO"), 5, false, "CENTER");
  column("Descripción", cut("TMOTIVO", 40), 28, false, "LEFT");
  column("Resultado", cut("OBSERVA", 50), 36, false, "LEFT");
  output::RPTEND(*r);
  r->CellView();
  // The report walks the area from its current record, so it is moved back to the first row after
  // the appends.
  area.DBGOTOP();
  const bool drawn = r->Activate(area);
  work.DBCLOSEALL();
  std::error_code ec;
  std::filesystem::remove(store::privateWorkFolder() / (alias + ".DBF"), ec);
  return drawn;
}

}  // namespace canalix::collection
