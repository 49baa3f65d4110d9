// Pending receipts and their claims (IMPRIMERECLA): for each run of one
// member's receipts in the selection, a detail page of the receipts owed
// with their total, and unless only the detail is wanted a claim letter
// from a word-processor template whose placeholders take the community's
// and the member's data and the receipts claimed.
//
// A receipt is pending while its payment date is empty or its surcharge is
// still owed (LRecargo). Plain C++; it changes no receipt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::output {
class TWord;
}

namespace canalix::collection {

inline constexpr std::string_view kClaimJobName = "Detalle de recibos pendiente de pago";
inline constexpr std::string_view kNoTemplate = "Debe de elegir un documento de WORD";
inline constexpr std::string_view kSeparateSheet = "Se adjunta hoja aparte";
// Lines of a detail page before the next page starts.
inline constexpr int kClaimLinesPerPage = 50;
// Receipts a letter can list.
inline constexpr int kLetterReceipts = 9;

// Whether the receipt `recibos` stands on is still owed.
bool isPending(const store::WorkArea& recibos);

// The pending receipts, in member, parcel, year and receipt order; of one
// year only when `year` is given. RECIBOS keeps its order and record.
std::vector<uint32_t> pendingReceipts(store::Workspace& ws, std::optional<std::string_view> year = std::nullopt);

// One claimed receipt, UTF-8.
struct ClaimLine {
  std::string numSocio;
  store::Date fEmision;
  std::string recibo;  // parcel/receipt/year, four blanks, the concept; " (Recargo)" for a surcharge
  std::string parcela;
  double amount = 0;
  std::string tratami, fullName, domicilio, postalLine, concepto, nombre;
  // The member's name as the letter and the detail page write it.
  std::string memberName() const;
};

// The claim lines of `records` in that order; records no longer in the
// table are passed over. RECIBOS is put back on its record.
std::vector<ClaimLine> claimLines(store::Workspace& ws, const std::vector<uint32_t>& records);

// The community's data the letters use, UTF-8.
struct CommunityData {
  std::string name, domicilio, postalLine, telefono, mail;
};
CommunityData communityData(const store::WorkArea& frecu2);

struct ClaimOptions {
  int cuantosR = 9;     // at most this many receipts listed in a letter
  double importe2 = 0;  // added to the claim when greater than 0
  std::filesystem::path letterTemplate;
  bool preWord = false;     // show the word processor while each letter is prepared
  bool detailOnly = false;  // CDetalle: no letters
};

// The placeholders of one member's letter and their texts, UTF-8.
std::map<std::string, std::string> letterPlaceholders(const CommunityData& community,
                                                       const std::vector<ClaimLine>& member,
                                                       const ClaimOptions& options);

// IMPRIMERECLA: the detail pages on `job` (StartPage to EndPage) and the
// letters through `word` (null or detail only: none) for the receipts
// `records`. An empty selection gives the message and draws nothing.
// Returns the number of members claimed (runs of one member).
int IMPRIMERECLA(ui::UiPort& ui, output::PageCanvas& job, store::Workspace& ws, const std::vector<uint32_t>& records,
                 const ClaimOptions& options, output::TWord* word);

}  // namespace canalix::collection
