// The receipt lists' columns.
#include "collection/receipt_columns_qt.h"

#include "members/members_browser.h"
#include "output/date_format.h"
#include "output/number_format.h"

namespace canalix::collection {
namespace {

using namespace members::browse;
using store::WorkArea;

// Numbers and the right-aligned member number use kRight; texts and dates use kLeft.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

ui::BrowseColumn additional(int width) {
  // The column shows the sum of the three IAdicio fields. For example, 1.5 + 0 + 2 gives 3.50,
  // formatted eight wide with two decimals and with a space on each side.
  return {QString::fromUtf8("I.Adicional"), ui::browse::fitted(width, "I.Adicional", 8), kRight, [](WorkArea& a) {
            return " " + output::STR(a.getNumber("IAdicio1") + a.getNumber("IAdicio2") + a.getNumber("IAdicio3"), 8, 2) + " ";
          }};
}

// A date left blank when empty, as a payment date not yet written.
ui::BrowseColumn dateOrBlank(const char* title, int width, const char* field) {
  // The field name is copied into the capture, so the column does not depend on the caller's
  // pointer staying valid.
  return {QString::fromUtf8(title), ui::browse::fitted(width, title, 10), kLeft, [f = std::string(field)](WorkArea& a) {
            const store::Date d = a.getDate(f);
            // An empty date gives an empty cell, not a formatted blank date.
            return d.empty() ? std::string() : " " + output::DTOC(d) + " ";
          }};
}

}  // namespace

std::vector<ui::BrowseColumn> receiptColumns(ReceiptList list, std::function<bool(WorkArea&)> selected) {
  const bool pending = list == ReceiptList::kPending;
  // The width in each list: the receipts browser's, the pending screen's.
  const auto w = [pending](int receipts, int pendingWidth) { return pending ? pendingWidth : receipts; };
  // The selection mark is always the first column; its predicate is moved into the column.
  std::vector<ui::BrowseColumn> c = {picture("S", "SELECCION", std::move(selected))};
  // Only the pending list shows the issue date, as the second column.
  if (pending) c.push_back(date("Fecha ", 60, "FEmision"));
  for (ui::BrowseColumn& column : std::vector<ui::BrowseColumn>{
           text("Núm.", 45, "Numparcela", kLeft, 5),
           text("Rec.", 20, "NumRecibo", kLeft, 2),
           text("Año", 35, "Ano", kLeft, 4),
           number("I.Mantenim.", 60, "IManteni", 8, 2),
           number("I.Consumo", w(40, 60), "IConsumo", 8, 2),
           number("I.Sobrepas1", 60, "ISobrepa1", 8, 2),
           number("I.Sobrepas2", w(15, 60), "ISobrepa2", 8, 2),
           additional(60),
           number("Importe", 60, "ITotal", 8, 2),
           number("Recargo", w(55, 60), "IRecargo", 8, 2),
           number(" Total", 60, "ITotalyR", 8, 2),
           payment("P"),
           text("   Nombre Parcela", w(160, 150), "Parcela"),
           text("Soc", w(35, 45), "NumSocio", kRight, 4),
           text("   Nombre Socio", w(200, 150), "Nombre"),
       })
    c.push_back(std::move(column));
  // The payment date is shown only on the pending screen, between the member columns and the meter
  // columns.
  if (pending) c.push_back(dateOrBlank("F.Pago", 60, "FPago"));
  for (ui::BrowseColumn& column : std::vector<ui::BrowseColumn>{
           number("Unid.Medida", w(60, 55), "Superficie", 7, 2),
           number("Derechos", 60, "DerechosT", 7, 2),
           number("Consumo", 60, "Consumo", 8, 0),
           number("Lec.Última", 60, "ActMetros", 8, 0),
           number("Lec.Anterior", w(0, 60), "AntMetros", 8, 0),
           number("m3 Sobrep.1", w(0, 60), "LSobre1", 5, 0),
           number("m3 Sobrep.2", w(0, 60), "LSobre2", 5, 0),
           text("Observac.LAnt.", w(0, 60), "AntObserva"),
           text("Observac.LAct", w(0, 90), "ActObserva"),
       })
    c.push_back(std::move(column));
  return c;
}

}  // namespace canalix::collection
