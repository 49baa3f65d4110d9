// What the members browser prints for the chosen members: the member listing
// (IMPRECLI, report REPORTETRA) in its three layouts, the postal address
// pages for window envelopes (IMPRESENAS), the options of both kept in the
// configuration record, and the Marca of the members a listing covers.
//
// The listing prints the members this copy of the program marked, in the
// members table's active order and filter. Marca is still set before the
// listing and cleared after it, as other copies expect, but the listing does
// not read it back: another copy marking or clearing its own members at the
// same time can neither add members to this listing nor take them out.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

inline constexpr std::string_view kListingDialogTitle = "Imprimir Listado de socios seleccionados";
inline constexpr std::string_view kListingDocument = "Listado de SOCIOS";
inline constexpr std::string_view kAddressesDocument = "Señas postales";

// The count of a selection as the print dialogs show it: "3 socios seleccionados" (UTF-8).
std::string selectedCountText(size_t count);

// --- Member listing --------------------------------------------------------------

enum class ListingLayout { kVotes = 1, kColumns = 2, kTwoLines = 3 };

struct ListingOptions {
  std::string title;        // LTitu, 40 characters
  store::Date date;         // printed beside the title; today when the dialog opens
  bool doubleSpacing = false;  // LDoble
  bool rowLines = false;       // LFila: the report's cell view
  bool preview = true;         // PrevisuC
  ListingLayout layout = ListingLayout::kVotes;
  // The columns of layout 2: LNume, LNomb, LDni, LDomi, LLoca, LProvin,
  // LTele, LCuenta, LVotos, LSuperf.
  bool number = true, name = true, nif = false, address = false, town = false, province = false,
       phone = false, account = false, votes = false, surface = false;
  output::PrintFont font;  // the report's font, Arial 10 until the user chooses another
};

// The options as the configuration record keeps them; the date is `today`
// and the layout the first.
ListingOptions readListingOptions(store::Workspace& ws, store::Date today);
// Writes LTitu, LDoble, LFila, PrevisuC and the ten column switches under the
// record-lock idiom. True when written.
bool storeListingOptions(ui::UiPort& ui, store::Workspace& ws, const ListingOptions& options,
                         const store::Sleeper& sleep = {});

// Sets Marca on each member of `records`, each locked in turn; a member whose
// lock is refused gets the lock message and is left out. Returns the members
// marked, in the order given. The area keeps its place.
std::vector<uint32_t> markMembers(ui::UiPort& ui, store::WorkArea& socios, const std::vector<uint32_t>& records,
                                  const store::Sleeper& sleep = {});
// Clears Marca on every visible member that has it; a member whose lock is
// refused gets the lock message and stays marked. The area keeps its place.
void clearMarks(ui::UiPort& ui, store::WorkArea& socios, const store::Sleeper& sleep = {});

// REPORTETRA: the listing of the members `listed` on `job`, in the active
// order of `socios`, laid out by `options`, under the community's name. The
// area comes back to its record. False when the user declined a report too
// wide for the page.
bool REPORTETRA(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& socios,
                const ListingOptions& options, const std::vector<uint32_t>& listed);

// The whole listing as the dialog runs it once the user chose to print:
// `records` marked, the report of those marked, every mark cleared.
bool printMemberListing(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& socios,
                        const ListingOptions& options, const std::vector<uint32_t>& records,
                        const store::Sleeper& sleep = {});

// --- Postal addresses ------------------------------------------------------------

// The options of the address pages kept in the configuration record.
struct AddressOptions {
  bool preview = true;  // PrevisuC
  bool sender = false;  // Remite: the community printed as sender
};
AddressOptions readAddressOptions(store::Workspace& ws);

// IMPRESENAS: one A4 page on `job` per record of `records` of `table`
// ("SOCIOS", or "RECIBOS" for the holders of receipts), with the member's
// address where a window envelope shows it and, with `sender`, the
// community's in the top corner. The table's area keeps its place.
void IMPRESENAS(output::PageCanvas& job, store::Workspace& ws, std::string_view table,
                const std::vector<uint32_t>& records, bool sender);

// --- The print dialog of the members -------------------------------------------------

// The settings of the members' print dialog kept in the configuration record.
struct MemberPrintOptions {
  std::string document;  // RutaDoc: the letter template (table text)
  bool preview = true;   // PrevisuC: the address pages previewed
  bool sender = false;   // Remite
  bool showWord = false; // PreWord: the letters shown while they are printed
};
MemberPrintOptions readMemberPrintOptions(store::Workspace& ws);
// Writes the four settings under the record-lock idiom. True when written.
bool storeMemberPrintOptions(ui::UiPort& ui, store::Workspace& ws, const MemberPrintOptions& options,
                             const store::Sleeper& sleep = {});

// --- Shared by the address pages and the letters -----------------------------------

// The name to write to: a company's (Sexo "E") trimmed Razon; a person's
// trimmed given name, first and second surname with a blank between them.
// Where those are empty, the trimmed Nombre. Tables without Razon use Nombre.
std::string addressName(const store::WorkArea& area);
// Postal code, "-", trimmed town, and " (" trimmed province ")" when there is a province.
std::string postalTown(std::string_view cpostal, std::string_view town, std::string_view province);

// The community's data the address pages and letters print (trimmed).
struct CommunityData {
  std::string name, address, cpostal, town, province, phone, email;
};
CommunityData communityData(store::Workspace& ws);

// The members a listing covers when none is chosen: the records of every
// member `socios` shows, in its order. The area keeps its place.
std::vector<uint32_t> visibleMembers(store::WorkArea& socios);

}  // namespace canalix::members
