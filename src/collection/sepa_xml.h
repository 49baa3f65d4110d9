// The SEPA core direct-debit remittance as an ISO 20022 customer direct
// debit initiation, pain.008.001.02, written from the same SepaRemittance as
// the flat Cuaderno 19-14 file (sepa19.h): the same debits, amounts, creditor
// identifier, mandates, BICs and collection date.
//
// Document layout (one group header, then one PmtInf per collection date and
// sequence type, in the order the sequences first appear):
//
//   Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.008.001.02"
//    CstmrDrctDbtInitn
//     GrpHdr    MsgId(35) CreDtTm NbOfTxs CtrlSum InitgPty(Nm(70), Id/OrgId/Othr/Id: presenter id)
//     PmtInf    PmtInfId(35) PmtMtd "DD" BtchBookg NbOfTxs CtrlSum
//               PmtTpInf(SvcLvl "SEPA", LclInstrm "CORE", SeqTp) ReqdColltnDt
//               Cdtr(Nm 70) CdtrAcct(IBAN) CdtrAgt(BIC, or Othr/Id "NOTPROVIDED") ChrgBr "SLEV"
//               CdtrSchmeId(Id/PrvtId/Othr: creditor id, SchmeNm/Prtry "SEPA")
//      DrctDbtTxInf  PmtId/EndToEndId(35) InstdAmt Ccy="EUR"
//                    DrctDbtTx/MndtRltdInf(MndtId(35), DtOfSgntr) DbtrAgt(BIC) Dbtr(Nm 70)
//                    DbtrAcct(IBAN) RmtInf/Ustrd(140)
//
// The message identifier is the flat file's identification ("PRE", creation
// date, time, "00001", date, "00001"), and each end-to-end identifier is the
// receipt's reference parcel/number/year-document, so both lead back to the
// remittance and the receipt. Texts are written in the SEPA character set:
// letters with accents lose them, characters outside the set become blanks,
// and & < > " ' are escaped; each text is cut to its element's length
// before escaping. Amounts are euros with two decimals.
#pragma once

#include <string>
#include <string_view>

#include "collection/sepa19.h"

namespace canalix::collection {

inline constexpr std::string_view kPain008Namespace = "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02";

// Table text (Windows-1252) in the SEPA character set, trimmed and cut to
// `maxLength` characters, not yet escaped.
std::string sepaText(std::string_view tableText, size_t maxLength);

// The message identifier of the remittance `s` (35 characters).
std::string sepaMessageId(const SepaRemittance& s);

// The whole pain.008.001.02 document, UTF-8 (every character is ASCII).
std::string sepaXmlFile(const SepaRemittance& s);

// Cents as euros with two decimals: 4520 -> "45.20".
std::string xmlAmount(int64_t cents);

}  // namespace canalix::collection
