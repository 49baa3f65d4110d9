// The receipt listing as printed: the selected receipts only, in the table's
// order, the chosen columns with their totals, the title and header of a
// preview and of a printout, the marks cleared afterwards and the options
// kept in the configuration. Read back from the PDF with pdftotext.
#include "collection/receipt_listing.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <optional>

#include "collection_fixture.h"
#include "output/page_printer_qt.h"
#include "output_qt/pdf_tools.h"

namespace canalix::collection {
namespace {

// Fixture with three receipts: a by direct debit, b paid at the counter on 02-04-2014, and c,
// which is never selected.
class ReceiptListing : public testing::CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    a = addReceipt({"00007", "  12", "GARCIA LOPEZ ANTONIO", 2, "21000418450200051332", 45.20});
    b = addReceipt({"00003", "   4", "PEREZ RUIZ MARIA", 1, "", 1234.56, store::makeDate(2014, 4, 2)});
    c = addReceipt({"00005", "   9", "NO LISTADO", 1, "", 99.99});
    // Concept amounts and readings of the listed receipts.
    store::WorkArea& r = ws->area("RECIBOS");
    // ITotalyR is the sum of the concepts and the surcharge, e.g. a: 10.00 + 35.20 + 2.26 = 47.46.
    const struct { uint32_t rec; double mant, cons, ant, act, consumo, recargo; } rows[] = {
        {a, 10.00, 35.20, 1000, 1350, 350, 2.26},
        {b, 34.56, 1200.00, 200, 12200, 12000, 0},
    };
    for (const auto& row : rows) {
      r.DBGOTO(row.rec);
      ASSERT_TRUE(r.RLOCK());
      r.put("IManteni", row.mant);
      r.put("IConsumo", row.cons);
      r.put("AntMetros", row.ant);
      r.put("ActMetros", row.act);
      r.put("Consumo", row.consumo);
      r.put("IRecargo", row.recargo);
      r.put("ITotalyR", row.mant + row.cons + row.recargo);
      r.DBRUNLOCK();
      r.DBCOMMIT();
    }
    // Sets the order the listing follows: year, then parcel.
    r.DBSETORDER(r.orderNumber("ANO3"));
  }

  // The listing of `records` with `options`, as pdftotext reads it.
  QString listing(const ReceiptListingOptions& options, const std::vector<uint32_t>& records,
                  const char* name = "listado.pdf") {
    output::TPrinter printer(port);
    std::optional<output::RecordedJob> job;
    // The preview sink captures the recorded job instead of showing it, so it can be written to
    // PDF.
    printer.setPreviewSink([&](output::RecordedJob&& j, bool) { job.emplace(std::move(j)); });
    EXPECT_TRUE(printer.PRINTBEGIN(std::string(kReceiptListingDocument), false, true, {}, true));
    EXPECT_TRUE(printReceiptListing(printer, port, *ws, options, records, testing::noWait));
    printer.PRINTEND();
    // Without a job the text is empty and every contains() check below fails.
    if (!job) return {};
    EXPECT_EQ(job->documentName(), "Listado de RECIBOS");
    const std::filesystem::path pdf = dir / name;
    EXPECT_TRUE(output::writePdf(*job, pdf));
    if (!qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty())
      output::writePdf(*job, qEnvironmentVariable("CANALIX_SCREENSHOTS").toStdString() + "/" + name);
    return output::testing::pdfPages(QString::fromStdString(pdf.string())).join("");
  }

  uint32_t a = 0, b = 0, c = 0;
};

// simplified() collapses runs of spaces, so a row compares as its cells separated by single
// spaces.
QString lineWith(const QString& text, const QString& needle) {
  for (const QString& l : text.split('\n'))
    if (l.contains(needle)) return l.simplified();
  return {};
}

TEST_F(ReceiptListing, TheChosenColumnsOfTheSelectedReceiptsWithTheirTotals) {
  ReceiptListingOptions o;
  o.title = "RECIBOS DE MAYO";
  o.date = store::makeDate(2014, 5, 20);
  o.preview = true;
  o.grid = true;
  o.memberNumber = o.memberName = o.previousReading = o.lastReading = o.consumption = true;
  o.maintenance = o.consumptionAmount = o.amount = o.surcharge = o.total = o.paymentDate = true;
  o.font = {"Arial", 8, false};
  // Only a and b are passed, so c must not appear.
  const QString text = listing(o, {a, b}, "listado_recibos.pdf");

  EXPECT_TRUE(text.contains("RECIBOS DE MAYO 20-05-2014")) << text.toStdString();
  EXPECT_TRUE(text.contains("COMUNIDAD DE REGANTES DE PRUEBA"));
  EXPECT_TRUE(text.contains(QRegularExpression("Página: +1")));
  for (const char* title : {"Num.Recibo", "Soc.", "Nombre del socio", "L.Ultima", "L.Anterior", "Consumo",
                            "I.Manten.", "I.Consumo", "Total", "Recargo", "Total+Rec.", "F.Pago"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
  EXPECT_FALSE(text.contains("I.Adic.I")) << "a column not chosen";
  EXPECT_FALSE(text.contains("Cuenta Bancaria"));
  EXPECT_FALSE(text.contains("NO LISTADO")) << "a receipt not selected";
  EXPECT_FALSE(text.contains("00005/05/2014"));

  // Each receipt's row, its cells in column order.
  EXPECT_EQ(lineWith(text, "00007/05/2014").toStdString(),
            "00007/05/2014 12 GARCIA LOPEZ ANTONIO 1350 1000 350 10,00 35,20 45,20 2,26 47,46");
  EXPECT_EQ(lineWith(text, "00003/05/2014").toStdString(),
            "00003/05/2014 4 PEREZ RUIZ MARIA 12200 200 12.000 34,56 1.200,00 1.234,56 0,00 1.234,56 02-04-2014");
  // In the table's order (year, parcel): parcel 00003 before 00007.
  EXPECT_LT(text.indexOf("00003/05/2014"), text.indexOf("00007/05/2014"));
  // The totals: the sums of the two receipts.
  const QString totals = lineWith(text, "1.279,76");
  // Consumption 350 + 12000 = 12.350; maintenance 10 + 34.56 = 44,56; consumption amount 35.20 +
  // 1200 = 1.235,20; total 45.20 + 1234.56 = 1.279,76; surcharge 2,26; total plus surcharge 47.46
  // + 1234.56 = 1.282,02.
  EXPECT_TRUE(totals.contains("12.350 44,56 1.235,20 1.279,76 2,26 1.282,02")) << text.toStdString();

  // No receipt stays marked.
  store::WorkArea& r = ws->area("RECIBOS");
  // Includes c, which was never selected, so no receipt keeps a Marca after printing.
  for (uint32_t rec : {a, b, c}) {
    r.DBGOTO(rec);
    EXPECT_FALSE(r.getLogical("Marca")) << rec;
  }
}

TEST_F(ReceiptListing, OnlyTheFirstColumnPrintsNoTotals) {
  ReceiptListingOptions o;
  o.title = "SOLO NUMEROS";
  o.date = store::makeDate(2014, 5, 20);
  // Without preview the title carries "Fecha:" and leaves out the community's name.
  o.preview = false;  // the printer's title and header
  const QString text = listing(o, {b});
  EXPECT_TRUE(text.contains("SOLO NUMEROS")) << text.toStdString();
  EXPECT_TRUE(text.contains("Fecha: 20-05-2014"));
  EXPECT_FALSE(text.contains("COMUNIDAD DE REGANTES DE PRUEBA"));
  EXPECT_TRUE(text.contains("00003/05/2014"));
  EXPECT_FALSE(text.contains("00007/05/2014"));
  EXPECT_FALSE(text.contains("Total")) << text.toStdString();
  // Any amount with two decimals would match, so this rules out both amount cells and a totals
  // line.
  EXPECT_FALSE(text.contains(QRegularExpression("[0-9],[0-9][0-9]"))) << "no amounts, no totals line";
}

// A blank column to write on by hand, then the bank account, in a grid.
TEST_F(ReceiptListing, TheBlankColumnStandsBeforeTheAccount) {
  ReceiptListingOptions o;
  o.title = "CUENTAS";
  o.date = store::makeDate(2014, 5, 20);
  o.grid = o.blank = o.account = o.memberName = true;
  o.doubleSpacing = true;
  const QString text = listing(o, {a, b}, "listado_cuentas.pdf");
  const QString row = lineWith(text, "00007/05/2014");
  // The blank column adds no text, so the account follows the name directly.
  EXPECT_EQ(row.toStdString(), "00007/05/2014 GARCIA LOPEZ ANTONIO 21000418450200051332");
  EXPECT_TRUE(text.contains("Cuenta Bancaria"));
  EXPECT_EQ(lineWith(text, "00003/05/2014").toStdString(), "00003/05/2014 PEREZ RUIZ MARIA")
      << "a receipt paid at the counter has no account";
}

TEST_F(ReceiptListing, TheOptionsAreKeptInTheConfiguration) {
  ReceiptListingOptions o = readReceiptListingOptions(*ws, store::makeDate(2014, 6, 1));
  o.title = "LISTADO";
  o.doubleSpacing = true;
  o.grid = true;
  o.preview = false;
  for (const auto* list : {&receiptListingColumns(), &receiptListingConcepts()})
    for (size_t i = 0; i < list->size(); i += 2) o.*(*list)[i].value = true;
  ASSERT_TRUE(storeReceiptListingOptions(port, *ws, o));
  const ReceiptListingOptions back = readReceiptListingOptions(*ws, store::makeDate(2014, 6, 1));
  // Only the first seven characters of the stored title are compared.
  EXPECT_EQ(back.title.substr(0, 7), "LISTADO");
  EXPECT_TRUE(back.doubleSpacing && back.grid && !back.preview);
  for (const auto* list : {&receiptListingColumns(), &receiptListingConcepts()})
    for (size_t i = 0; i < list->size(); ++i) EXPECT_EQ(back.*(*list)[i].value, i % 2 == 0) << (*list)[i].field;
}

}  // namespace
}  // namespace canalix::collection
