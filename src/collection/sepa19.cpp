// The SEPA direct-debit file, flat form 19143. Every record is 600
// characters followed by CR LF, with nothing after the last CR LF.
// Positions count from 1; a position no field names is a blank.
//
//   record                  fields
//   presenter          01   3 "19143" 8 "001" 11 presenter id(35) 46 presenter name(70)
//                           116 creation date(8) 124 file id(35): "PRE" date HHMMSS "00001" date "00001"
//                           159 bank(4) 163 branch(4) of the credit account
//   creditor header    02   3 "19143" 8 "002" 11 creditor id(35) 46 collection date(8)
//                           54 creditor name(70) 266 creditor IBAN(34)
//   debit              03   3 "19143" 8 "003" 11 end-to-end reference(35) 46 mandate(35)
//                           81 sequence type(4) 89 amount(11) 100 mandate date(8) 108 BIC(11)
//                           119 debtor name(70) 403 "A" 404 debtor IBAN(34) 442 remittance information(140)
//   creditor-date total 04  3 creditor id(35) 38 collection date(8) 46 sum(17) 63 debits(8) 71 records n+2(10)
//   creditor total     05   3 creditor id(35) 38 sum(17) 55 debits(8) 63 records n+3(10)
//   general total      99   3 sum(17) 20 debits(8) 28 records n+5(10)
//
// Dates are YYYYMMDD; amounts are cents filled with zeros to 11 in a debit
// and to 17 in the totals; counts are zeros to 8 (debits) and 10 (records).
#include "collection/sepa19.h"

#include <algorithm>
#include <cctype>

#include "collection/sepa_xml.h"
#include "members/account_sepa.h"
#include "members/bank_codes.h"
#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {

using output::ALLTRIM;
using output::PADL;

namespace {

// The data one record layout reads: the remittance, and the debit being laid. Only kDebit reads d,
// and it stays null for the presenter and creditor header.
struct Row {
  const SepaRemittance& s;
  const SepaDebit* d = nullptr;
};

std::string ymd(store::Date d) { return output::DTOS(d); }
// Right-aligned, zero-filled number fields use centsField, both for amounts in cents and for
// counts. debitCount gives the eight-digit debit count shared by the three totals.
std::string zeros(int64_t n, int width) { return centsField(n, width); }
std::string debitCount(const Row& c) { return zeros(int64_t(c.s.debits.size()), 8); }

using F = FieldLayout<Row>;

constexpr F kPresenter[] = {
    {1, 2, [](const Row&) { return std::string("01"); }},
    {3, 5, [](const Row&) { return std::string("19143"); }},
    {8, 3, [](const Row&) { return std::string("001"); }},
    {11, 35, [](const Row& c) { return c.s.presenterId; }},
    {46, 70, [](const Row& c) { return ALLTRIM(c.s.presenterName); }},
    {116, 8, [](const Row& c) { return ymd(c.s.creationDate); }},
    {124, 35, [](const Row& c) {
       // The file identifier joins the creation date and time with fixed numbers. A creation date
       // of 20140305 at time 101500 gives "PRE2014030510150000001" followed by "2014030500001".
       return "PRE" + ymd(c.s.creationDate) + c.s.creationTime + "00001" + ymd(c.s.creationDate) + "00001";
     }},
    {159, 4, [](const Row& c) { return c.s.bank; }},
    {163, 4, [](const Row& c) { return c.s.branch; }},
};
constexpr F kCreditorHeader[] = {
    {1, 2, [](const Row&) { return std::string("02"); }},
    {3, 5, [](const Row&) { return std::string("19143"); }},
    {8, 3, [](const Row&) { return std::string("002"); }},
    {11, 35, [](const Row& c) { return c.s.creditorId; }},
    {46, 8, [](const Row& c) { return ymd(c.s.collectionDate); }},
    {54, 70, [](const Row& c) { return ALLTRIM(c.s.creditorName); }},
    {266, 34, [](const Row& c) { return c.s.creditorIban; }},
};
constexpr F kDebit[] = {
    {1, 2, [](const Row&) { return std::string("03"); }},
    {3, 5, [](const Row&) { return std::string("19143"); }},
    {8, 3, [](const Row&) { return std::string("003"); }},
    {11, 35, [](const Row& c) { return c.d->endToEnd; }},
    {46, 35, [](const Row& c) { return c.d->mandate; }},
    {81, 4, [](const Row& c) { return c.d->sequence; }},
    {89, 11, [](const Row& c) { return zeros(c.d->cents, 11); }},
    {100, 8, [](const Row& c) { return ymd(c.d->mandateDate); }},
    {108, 11, [](const Row& c) { return c.d->bic; }},
    {119, 70, [](const Row& c) { return c.d->name; }},
    {403, 1, [](const Row&) { return std::string("A"); }},
    {404, 34, [](const Row& c) { return c.d->ibanPrefix + c.d->account; }},
    {442, 140, [](const Row& c) { return c.d->information; }},
};
// For n debits, the record count of 04 is n + 2 (the 02 header, the debits and itself). 05 adds
// itself (n + 3), and 99 adds 01 and itself (n + 5). With 3 debits the counts are 5, 6 and 8.
constexpr F kDateTotal[] = {
    {1, 2, [](const Row&) { return std::string("04"); }},
    {3, 35, [](const Row& c) { return c.s.creditorId; }},
    {38, 8, [](const Row& c) { return ymd(c.s.collectionDate); }},
    {46, 17, [](const Row& c) { return zeros(c.s.total(), 17); }},
    {63, 8, debitCount},
    {71, 10, [](const Row& c) { return zeros(int64_t(c.s.debits.size()) + 2, 10); }},
};
constexpr F kCreditorTotal[] = {
    {1, 2, [](const Row&) { return std::string("05"); }},
    {3, 35, [](const Row& c) { return c.s.creditorId; }},
    {38, 17, [](const Row& c) { return zeros(c.s.total(), 17); }},
    {55, 8, debitCount},
    {63, 10, [](const Row& c) { return zeros(int64_t(c.s.debits.size()) + 3, 10); }},
};
constexpr F kGeneralTotal[] = {
    {1, 2, [](const Row&) { return std::string("99"); }},
    {3, 17, [](const Row& c) { return zeros(c.s.total(), 17); }},
    {20, 8, debitCount},
    {28, 10, [](const Row& c) { return zeros(int64_t(c.s.debits.size()) + 5, 10); }},
};

// output::TIME()'s text with every ':' removed, used when the options give no creation time.
std::string hhmmss() {
  std::string t = output::TIME();
  std::erase(t, ':');
  return t;
}

}  // namespace

// The sum of every debit's cents, read by all three total records and passed to writeRemittance.
int64_t SepaRemittance::total() const {
  int64_t sum = 0;
  for (const SepaDebit& d : debits) sum += d.cents;
  return sum;
}

// Lays the records in file order: 01, 02, one 03 for each debit, then 04, 05 and 99. Row::d is
// pointed at each debit in turn. The totals after the loop do not read it.
std::vector<std::string> sepaFlatRecords(const SepaRemittance& s) {
  Row row{s};
  std::vector<std::string> out{layRecord(kSepaWidth, kPresenter, row), layRecord(kSepaWidth, kCreditorHeader, row)};
  for (const SepaDebit& d : s.debits) {
    row.d = &d;
    out.push_back(layRecord(kSepaWidth, kDebit, row));
  }
  out.push_back(layRecord(kSepaWidth, kDateTotal, row));
  out.push_back(layRecord(kSepaWidth, kCreditorTotal, row));
  out.push_back(layRecord(kSepaWidth, kGeneralTotal, row));
  return out;
}

std::string sepaFlatFile(const std::vector<std::string>& records) {
  return recordLines(records);
}

// A stored choice outside 1 to 3 becomes 1. A four-character bank code then overrides it with the
// last account starting with that code. For example, accounts "2100…", "0049…", "2100…" with
// stored 2 and bank "2100" give 3.
int defaultAccountChoice(const std::array<std::string, 3>& accounts, int stored, std::string_view bankCode) {
  int choice = stored < 1 || stored > 3 ? 1 : stored;
  for (int i = 0; i < 3; ++i)
    if (bankCode.size() == 4 && accounts[size_t(i)].substr(0, 4) == bankCode) choice = i + 1;
  return choice;
}

// Stands on RECIBOS' current record for the bank code and on FRECU2's first record for the saved
// settings. Each saved value falls back to an older field or a fixed default when blank.
SepaOptions sepaDefaults(store::Workspace& ws, store::Date today) {
  store::WorkArea& f = ws.area("FRECU2");
  store::WorkArea& r = ws.area("RECIBOS");
  f.DBGOTO(1);
  const auto orDefault = [](std::string value, std::string fallback) {
    return ALLTRIM(value).empty() ? fallback : value;
  };
  SepaOptions o;
  const std::string bank = r.getText("Cuenta").substr(0, 4);
  // For bank "2100" on 5 March 2014 the name is "2100_05-03-2014".
  o.fileName = bank + "_" + output::PADL(std::to_string(output::DAY(today)), 2, '0') + "-" +
               output::PADL(std::to_string(output::MONTH(today)), 2, '0') + "-" + std::to_string(output::YEAR(today));
  o.folder = ALLTRIM(f.getText("Ruta19"));
  if (o.folder.empty()) o.folder = "A:";
  o.showListing = f.getLogical("VerFi19");
  o.collectionDate = o.creationDate = today;
  // Abono191 falls back to Abono19, then CoCuen1. Abono192 and Abono193 have no fallback.
  o.accounts = {orDefault(f.getText("Abono191"), orDefault(f.getText("Abono19"), f.getText("CoCuen1"))), f.getText("Abono192"), f.getText("Abono193")};
  o.suffixes = {orDefault(f.getText("Subfijo1"), orDefault(f.getText("Subfijo"), "000")),
                orDefault(f.getText("Subfijo2"), "000"), orDefault(f.getText("Subfijo3"), "000")};
  o.chosen = defaultAccountChoice(o.accounts, int(f.getNumber("Radio19")), bank);
  o.creditorName = orDefault(f.getText("Nombre19"), f.getText("CoNombre").substr(0, 40));
  o.creditorNif = orDefault(f.getText("Nif19"), f.getText("CoCif"));
  o.presenterName = orDefault(f.getText("NombreP19"), o.creditorName);
  o.presenterNif = orDefault(f.getText("NifP19"), o.creditorNif);
  return o;
}

SepaRemittance sepaCreditor(const SepaOptions& o) {
  // The choice is clamped, so 0 uses the first account and suffix, and 7 uses the third.
  const size_t i = size_t(std::clamp(o.chosen, 1, 3) - 1);
  const std::string account = o.accounts[i];
  SepaRemittance s;
  // Presenter and creditor identifiers use the same suffix, the one of the chosen account.
  s.presenterId = members::CALCULAIDENTIFICADOR(o.suffixes[i], o.presenterNif);
  s.presenterName = o.presenterName;
  s.creationDate = o.creationDate;
  s.creationTime = o.creationTime.empty() ? hhmmss() : o.creationTime;
  s.bank = account.substr(0, 4);
  // A branch is set only when the account has at least 8 characters.
  s.branch = account.size() >= 8 ? account.substr(4, 4) : std::string();
  s.creditorId = members::CALCULAIDENTIFICADOR(o.suffixes[i], o.creditorNif);
  s.creditorName = o.creditorName;
  s.creditorIban = ALLTRIM(members::CALCULARIBAN(account) + account);
  s.collectionDate = o.collectionDate;
  return s;
}

namespace {

// The mandate data of a member, read once per member number.
struct MemberSepa {
  std::string sequence, mandate, bic;
  store::Date date;
};

// Gives nothing when SOCIOS could not be opened or the member number is not found. The area was
// put in NUMSOCIO order when SepaLookup was built.
std::optional<MemberSepa> memberSepa(store::WorkArea* socios, std::string_view numSocio) {
  if (!socios || !socios->DBSEEK(std::string(numSocio))) return std::nullopt;
  return MemberSepa{socios->getText("TAdeudo"), socios->getText("RMandato"), socios->getText("BICBanco"),
                    socios->getDate("FMandato")};
}

bool blank(std::string_view s) { return ALLTRIM(s).empty(); }

// What the XML's IBAN elements take: two letters, two digits, up to 30 letters or digits.
bool validIban(std::string_view iban) {
  const std::string s = ALLTRIM(iban);
  if (s.size() < 5 || s.size() > 34 || !std::isupper((unsigned char)s[0]) || !std::isupper((unsigned char)s[1]) ||
      !std::isdigit((unsigned char)s[2]) || !std::isdigit((unsigned char)s[3]))
    return false;
  return std::all_of(s.begin() + 4, s.end(), [](char c) { return std::isalnum((unsigned char)c) && (unsigned char)c < 0x80; });
}

}  // namespace

struct SepaLookup::Areas {
  // Opens its own SOCIOS area under the alias REMESA$SOCIOS, so the member searches do not move
  // any area the caller uses. It is put in NUMSOCIO order only when the open succeeded.
  explicit Areas(store::Workspace& ws) : socios(ws, members::OwnArea::tableFile(ws, "SOCIOS"), "REMESA$SOCIOS", true) {
    if (socios.get()) socios.get()->DBSETORDER(socios.get()->orderNumber("NUMSOCIO"));
  }
  members::OwnArea socios;
};

SepaLookup::SepaLookup(store::Workspace& ws) : ws_(ws), areas_(std::make_unique<Areas>(ws)) {}
SepaLookup::~SepaLookup() = default;
store::WorkArea* SepaLookup::members() const { return areas_->socios.get(); }

std::string SepaLookup::bic(std::string_view account) {
  const std::string bank = ALLTRIM(account).substr(0, 4);
  const auto found = bics_.find(bank);
  if (found != bics_.end()) return found->second;
  // The result is cached by the first four characters of the account, even when it is a no-BIC
  // value, so each bank is looked up at most once for each SepaLookup.
  return bics_[bank] = members::bicOfAccount(ws_, account);
}

// Each mandate field is taken from the receipt, then from the member, then from a default. Only a
// missing BIC stops the debit, filling missingBic with the message. The end-to-end reference and
// the information are the texts parseReference and findReceipt later read back from a returns
// file.
std::optional<SepaDebit> sepaDebitOf(SepaLookup& lookup, const RemittanceReceipt& r, std::string& missingBic) {
  const std::optional<MemberSepa> member = memberSepa(lookup.members(), r.numSocio);

  SepaDebit d;
  // For example, "00012/03/2014-X1"; with a blank NIF the trailing '-' is trimmed away only if
  // ALLTRIM trims it.
  d.endToEnd = ALLTRIM(r.numparcela + "/" + r.numRecibo + "/" + r.ano + "-" + r.nif);
  d.mandate = r.rMandato;
  if (blank(d.mandate) && member) d.mandate = member->mandate;
  if (blank(d.mandate)) d.mandate = members::defaultMandate(r.numSocio, r.nif);
  d.sequence = r.tAdeudo;
  if (blank(d.sequence) && member) d.sequence = member->sequence;
  if (blank(d.sequence)) d.sequence = kDefaultSequence;
  d.mandateDate = r.fMandato;
  if (d.mandateDate.empty() && member) d.mandateDate = member->date;
  if (d.mandateDate.empty()) d.mandateDate = store::makeDate(2009, 10, 31);
  d.bic = members::isNoBic(r.bicBanco) ? std::string() : r.bicBanco;
  if (d.bic.empty() && member && !members::isNoBic(member->bic)) d.bic = member->bic;
  // The bank lookup is the last resort, and a no-BIC answer from it counts as none.
  if (d.bic.empty()) {
    const std::string found = lookup.bic(r.cuenta);
    if (!members::isNoBic(found)) d.bic = found;
  }
  if (d.bic.empty()) {
    missingBic = "No se puede continuar. No se encuentra el BIC-SWIFT de la entidad " + r.cuenta.substr(0, 4) + " de " +
                 output::utf8FromCp1252(ALLTRIM(r.nombre));
    return std::nullopt;
  }
  d.cents = r.cents;
  d.name = r.nombre;
  // The account is padded to 20 characters before it is put after the IBAN prefix in the debit's
  // IBAN field.
  d.account = output::PADR(r.cuenta, 20);
  d.ibanPrefix = members::CALCULARIBAN(r.cuenta);
  d.information = output::cp1252FromUtf8("Recibo núm.: ") + r.numparcela + "/" + r.numRecibo + "/" + r.ano;
  return d;
}

// Refuses early when checkRemittance gives no destination. The options are saved to FRECU2 before
// any receipt is read, so they are kept even if the remittance is refused later. The first debit
// that cannot be built ends the run with kRefused before writeRemittance is reached.
RemittanceResult NORMA19SEPA(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
                             const SepaOptions& o, const RemittanceRun& run) {
  const size_t chosen = size_t(std::clamp(o.chosen, 1, 3) - 1);
  RemittanceResult refused;
  const std::filesystem::path destination = checkRemittance(ui, records.size(), o.fileName, o.xml ? ".XML" : ".Q19", o.folder,
                                                            o.accounts[chosen], kSepaNoAccount, run.askOverwrite, refused);
  if (destination.empty()) return refused;

  store::WorkArea& f = ws.area("FRECU2");
  f.DBGOTO(1);
  ui::writeRecord(ui, f, [&](store::WorkArea& f) {
    f.put("VerFi19", o.showListing);
    f.put("Ruta19", ALLTRIM(o.folder));
    for (int i = 0; i < 3; ++i) {
      // Writes Abono191 to 193 and Subfijo1 to 3, the fields sepaDefaults reads first.
      f.put("Abono19" + std::to_string(i + 1), o.accounts[size_t(i)]);
      f.put("Subfijo" + std::to_string(i + 1), o.suffixes[size_t(i)]);
    }
    // Stored in the range 1 to 3 that defaultAccountChoice reads back.
    f.put("Radio19", double(chosen + 1));
    f.put("Nombre19", o.creditorName);
    f.put("Nif19", o.creditorNif);
    f.put("NombreP19", o.presenterName);
    f.put("NifP19", o.presenterNif);
  }, {.sleep = run.sleep});

  const std::vector<RemittanceReceipt> receipts = readSelection(ws, records);
  const Inclusion inc = decideInclusion(ui, receipts);
  SepaRemittance s = sepaCreditor(o);
  SepaLookup lookup(ws);
  Listing listing;
  listing.begin(output::PADR(o.creditorNif, 9) + "-" + output::PADR(o.creditorName, 40));
  for (size_t i = 0; i < receipts.size(); ++i) {
    // Every selected receipt goes into the listing, including those left out of the debits.
    listing.receipt(receipts[i], inc.debited[i], inc.paid[i]);
    if (!inc.debited[i]) continue;
    std::string missingBic;
    std::optional<SepaDebit> d = sepaDebitOf(lookup, receipts[i], missingBic);
    if (!d) {
      ui.alert(missingBic, "¡¡¡ Atención !!!");
      return RemittanceResult::kRefused;
    }
    // Only the XML form refuses a zero or negative amount and an invalid IBAN. The flat form
    // writes them as they are.
    if (o.xml && d->cents <= 0) {
      // The XML's amounts are above zero: a receipt of nothing, or a credit, is no debit.
      ui.alert("No se puede continuar. El recibo " + output::utf8FromCp1252(ALLTRIM(d->endToEnd)) + " de " +
                   output::utf8FromCp1252(ALLTRIM(d->name)) + " no tiene un importe que adeudar.",
               "¡¡¡ Atención !!!");
      return RemittanceResult::kRefused;
    }
    if (o.xml && !validIban(d->ibanPrefix + d->account)) {
      ui.alert("No se puede continuar. La cuenta " + output::utf8FromCp1252(ALLTRIM(d->account)) + " de " +
                   output::utf8FromCp1252(ALLTRIM(d->name)) + " no tiene un IBAN válido.",
               "¡¡¡ Atención !!!");
      return RemittanceResult::kRefused;
    }
    s.debits.push_back(std::move(*d));
  }
  if (!o.xml)
    return writeRemittance(ui, ws, destination, o.folder, int(s.debits.size()), sepaFlatRecords(s), kSepaWidth, "",
                           listing, s.total(), o.showListing, run);
  const std::string account = o.accounts[chosen];
  // Only the XML form carries the creditor's BIC, and only when the chosen account's bank has one.
  if (const std::string bic = lookup.bic(account); !members::isNoBic(bic)) s.creditorBic = ALLTRIM(bic);
  const std::string xml = sepaXmlFile(s);
  // For the XML form the flat records are empty and the XML text is passed instead.
  return writeRemittance(ui, ws, destination, o.folder, int(s.debits.size()), {}, kSepaWidth, "", listing, s.total(),
                         o.showListing, run, &xml);
}

}  // namespace canalix::collection
