// The receipt form and its bar code; see receipt_form.h. Rows and columns are
// centimetres from the sheet's top-left corner, rows first, as in every
// CmSay, CAJA and LINEA call below; the drawing order matters because a box
// paints its inside white.
#include "collection/receipt_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "collection/code128.h"
#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/picture.h"
#include "output/text_format.h"

namespace canalix::collection {
namespace {

using output::ALLTRIM;
using output::PageCanvas;
using output::PrintFont;
using output::PrintPen;

// Fonts used across the form: kA8i (the same size with false then true after it) for block
// captions and the cut notices, kA14b (true after the size) for the receipt number, and kA8 and
// kA10 for labels and values.
const PrintFont kA8{"Arial", 8};
const PrintFont kA8i{"Arial", 8, false, true};
const PrintFont kA10{"Arial", 10};
const PrintFont kA14b{"Arial", 14, true};
// The thick pen draws only the outer frame and the stub's frame; every other box uses the canvas's
// default pen.
const PrintPen kThick{7};
// Fill for the cells that hold the amount to pay; grey() paints it, so it must come before the
// amount's text.
const output::PrintBrush kGrey{output::kLightGrey};

// Table text is Windows-1252 and the canvas takes UTF-8, so every field goes through here before
// it is drawn.
std::string utf8(std::string_view tableText) { return output::utf8FromCp1252(tableText); }

// Formats a number with an xBase-style picture, such as the "@E 99999.99" used for money.
std::string pictured(double value, std::string_view picture) { return output::TRANSFORM(output::Number(value), picture); }

// W n: right-aligned in n characters without decimals.
std::string whole(double value, int width) { return output::STR(value, width); }

// A whole number without its padding, for use inside sentences: 150 with width 8 gives "150", not
// "     150".
std::string trimmedWhole(double value, int width) { return ALLTRIM(whole(value, width)); }

// ContadorSi 2 gives "kWh" and 3 gives "h."; any other value, including 0 and 1, falls to "m3".
std::string unitText(int contadorSi) {
  switch (contadorSi) {
    case 2: return "kWh";
    case 3: return "h.";
    default: return "m3";
  }
}

// The drawing of one receipt: the record's fields as the form writes them and
// the canvas calls in centimetres.
class Form {
 public:
  // The configuration record is fetched once, so FRECU2 must already be open on its record. unit_
  // and metered_ are fixed here for the whole drawing; metered_ is true unless Contador is exactly
  // 1, so a zero or blank Contador counts as metered.
  Form(PageCanvas& job, store::Workspace& ws, const store::WorkArea& r)
      : job_(job), ws_(ws), r_(r), frecu_(config::configurationRecord(ws)) {
    unit_ = unitText(int(num("ContadorSi")));
    metered_ = int(num("Contador")) != 1;
  }

  // The blocks run in this fixed order. Because boxes paint white, each block draws its boxes
  // before its own text. Blocks that share rows (parcel against readings, the concepts box against
  // totals and payment) depend on the later block drawing after the earlier one.
  void draw() {
    letterhead();
    identification();
    parcel();
    holder();
    if (metered_) readings();
    calculation();
    concepts();
    generalMeter();
    totals();
    payment();
    lowerPart();
  }

 private:
  // Field access: texts as UTF-8, padded as stored; `tt` trimmed.
  std::string t(const char* name) const { return utf8(r_.getText(name)); }
  std::string tt(const char* name) const { return ALLTRIM(t(name)); }
  double num(const char* name) const { return r_.getNumber(name); }
  store::Date date(const char* name) const { return r_.getDate(name); }
  // An empty date gives an empty string through formDate, so the empty date leaves its cell blank.
  std::string d(const char* name) const { return formDate(date(name)); }
  // Reads the configuration record (the community's data), unlike t(), which reads the receipt.
  std::string co(const char* name) const { return utf8(frecu_.getText(name)); }
  // Money has five integer digits and two decimals. price() has three integer digits and appends "
  // €".
  std::string money(const char* name) const { return pictured(num(name), "@E 99999.99"); }
  std::string price(const char* name) const { return pictured(num(name), "@E 999.99") + " €"; }

  void say(double row, double col, std::string_view text, const PrintFont& font) { job_.CmSay(row, col, text, &font); }
  // col is where the text ends, as the surrounding boxes show: at 8.3 inside the box from 7.2 to
  // 8.5.
  void sayRight(double row, double col, std::string_view text, const PrintFont& font) {
    job_.CmSay(row, col, text, &font, 0, output::kBlack, output::kTransparent, 1);
  }
  void box(double r1, double c1, double r2, double c2, const PrintPen* pen = nullptr) {
    output::CAJA(r1, c1, r2, c2, job_, 0, nullptr, pen);
  }
  void line(double r1, double c1, double r2, double c2) { output::LINEA(r1, c1, r2, c2, job_); }
  // Passes 1 and the grey brush where box() passes 0 and no brush, so this paints a filled
  // rectangle over anything already drawn there.
  void grey(double r1, double c1, double r2, double c2) { output::CAJA(r1, c1, r2, c2, job_, 1, &kGrey); }

  // Uses the untrimmed fields, so any padding stored in Numparcela, NumRecibo or Ano stays between
  // the slashes.
  std::string receiptNumber() const { return t("Numparcela") + "/" + t("NumRecibo") + "/" + t("Ano"); }
  // Trims the concept and centres it in 25 characters, so it sits in the middle of the Periodo
  // cell.
  std::string concept25() const { return output::PADC(tt("Concepto"), 25); }
  std::string holderLine() const {
    return tt("NumSocio") + " - " + tt("Nomb") + " " + tt("Ape1") + " " + tt("Ape2");
  }

  // Block A.
  void letterhead() {
    // Frame of the receipt body, rows 1 to 25.2. The stub, when there is one, draws its own frame
    // below it.
    box(1, 1, 25.2, 20, &kThick);
    // Any error while checking for the logo counts as no logo instead of throwing, and the
    // letterhead then moves up.
    const std::filesystem::path logo = ws_.resolve(std::string(kLogoFile));
    std::error_code ec;
    const bool withLogo = std::filesystem::exists(logo, ec);
    if (withLogo) output::SAYBITMAP(1.5, 2, 6, 2, logo.string(), job_);
    const double top = withLogo ? 3.6 : 2.0;
    const double step = withLogo ? 0.35 : 0.4;
    say(top, 2, co("CoNombre"), kA8);
    say(top + step, 2, co("CoDomi"), kA8);
    say(top + 2 * step, 2,
        co("CoCpostal") + "-" + ALLTRIM(co("CoLoca")) + " (" + ALLTRIM(co("CoProvin")) + ")", kA8);
    // Each optional line keeps its own slot, so a missing tax identifier leaves a gap rather than
    // moving the phone and e-mail lines up.
    if (!ALLTRIM(co("CoCif")).empty()) say(top + 3 * step, 2, "C.I.F. : " + co("CoCif"), kA8);
    if (!ALLTRIM(co("CoTele")).empty()) say(top + 4 * step, 2, "Tfnos. : " + co("CoTele"), kA8);
    if (!ALLTRIM(co("CoMail")).empty()) say(top + 5 * step, 2, "E-mail : " + co("CoMail"), kA8);
  }

  // Block B.
  void identification() {
    // Three labels sit beside a 2.1 cm box that rules at 2.7 and 3.4 split into rows of 0.7.
    say(2.2, 11.3, "Número de recibo", kA8);
    say(2.9, 11.3, "Fecha de emisión", kA8);
    say(3.6, 11.3, "Periodo", kA8);
    box(2, 14, 4.1, 19);
    line(2.7, 14, 2.7, 19);
    line(3.4, 14, 3.4, 19);
    say(2.1, 15, receiptNumber(), kA14b);
    say(2.9, 15.3, d("FEmision"), kA10);
    say(3.6, 14.1, concept25(), kA10);
  }

  // shift picks the row. With 0 the labels sit at 11.9 and the cells at 12.2 to 12.7 inside the
  // unmetered parcel box (10 to 13). With -4 they sit at 7.9 and 8.2 to 8.7 inside the metered box
  // (6 to 9). Values are untrimmed table text.
  void cadastralCells(double shift) {
    const struct {
      double labelCol, boxLeft, boxRight, valueCol;
      const char* label;
      const char* field;
    } cells[] = {{4.2, 4.2, 5.2, 4.5, "Provinc.", "ProvinciaC"},
                 {5.4, 5.4, 6.2, 5.6, "Munic.", "LocalidadC"},
                 {6.4, 6.4, 7.3, 6.5, "Polígono", "Poligono"},
                 {7.8, 7.5, 9.5, 7.8, "Parcela/s", "ParcelaCa"}};
    for (const auto& c : cells) {
      say(11.9 + shift, c.labelCol, c.label, kA8);
      box(12.2 + shift, c.boxLeft, 12.7 + shift, c.boxRight);
      say(12.3 + shift, c.valueCol, t(c.field), kA10);
    }
  }

  // Block C.
  void parcel() {
    // Unmetered parcels take rows 10 to 13, where the readings would go. Metered ones take rows 6
    // to 9 beside the holder and add the meter identifier.
    const std::string surface = pictured(num("Superficie"), "@E 9999.99");
    if (!metered_) {
      say(9.7, 2.2, "Datos de la parcela", kA8i);
      box(10, 2, 13, 10);
      box(10.5, 4.2, 11, 5.5);
      say(10.6, 2.7, "Número", kA8);
      say(10.6, 4.3, t("Numparcela"), kA10);
      box(10.5, 7.2, 11, 8.5);
      say(10.2, 6.3, "Unidades medida (" + tt("UnidadSu") + ")", kA8);
      sayRight(10.6, 8.3, surface, kA10);
      say(11.35, 2.7, "Nombre", kA8);
      box(11.25, 4.2, 11.75, 9.5);
      // Cut to 24 characters before conversion. Windows-1252 has one byte per character, so the
      // cut never splits a character.
      say(11.35, 4.4, utf8(r_.getText("Parcela").substr(0, 24)), kA10);
      say(12.3, 2.7, "Catastro", kA8);
      cadastralCells(0);
      return;
    }
    say(5.7, 2.2, "Datos de la parcela/contador", kA8i);
    box(6, 2, 9, 10);
    say(6.2, 2.6, "Número", kA8);
    box(6.5, 2.5, 7, 3.7);
    say(6.6, 2.55, t("Numparcela"), kA10);
    box(6.5, 4.2, 7, 5.5);
    say(6.2, 3.8, "Unidades medida", kA8);
    sayRight(6.6, 5.3, surface, kA10);
    box(6.5, 6, 7, 9.5);
    say(6.2, 6.5, "Identificador contador", kA8);
    // The meter identifier is cut to 16 characters, likewise before conversion.
    say(6.6, 6.1, utf8(r_.getText("ContadorId").substr(0, 16)), kA10);
    say(7.35, 2.7, "Nombre", kA8);
    box(7.25, 4.2, 7.75, 9.5);
    say(7.35, 4.4, utf8(r_.getText("Parcela").substr(0, 24)), kA10);
    say(8.3, 2.7, "Catastro", kA8);
    cadastralCells(-4);
  }

  // Block D.
  void holder() {
    say(5.7, 11.2, "Datos del titular", kA8i);
    box(6, 11, 9, 19);
    say(6.2, 11.2, t("Tratami"), kA10);
    say(6.2, 18, t("NumSocio"), kA10);
    // With no Tratami the single Nombre field is shown. Otherwise the first name and both
    // surnames, joined by single spaces.
    const std::string name = tt("Tratami").empty() ? tt("Nombre") : tt("Nomb") + " " + tt("Ape1") + " " + tt("Ape2");
    say(6.8, 11.2, name, kA10);
    say(7.3, 11.2, t("Domicilio"), kA10);
    say(7.8, 11.2, t("Cpostal") + "-" + tt("Localidad") + " (" + tt("Provincia") + ")", kA10);
  }

  // Block E.
  void readings() {
    // Readings use an eight-digit picture without decimals.
    const std::string_view meters = "@E 99999999";
    say(9.7, 2.2, "Datos de facturación", kA8i);
    box(10, 2, 13, 10);
    say(10.15, 5.3, "Fecha", kA8);
    say(10.15, 8.2, unit_, kA8);
    say(10.6, 2.4, "Lectura última", kA8);
    box(10.5, 4.5, 11, 7);
    box(10.5, 7.3, 11, 9.5);
    say(10.55, 4.8, d("ActFecha"), kA10);
    sayRight(10.55, 9.2, pictured(num("ActMetros"), meters), kA10);
    say(11.2, 2.4, "Lectura anterior", kA8);
    box(11.1, 4.5, 11.6, 7);
    box(11.1, 7.3, 11.6, 9.5);
    say(11.15, 4.8, d("AntFecha"), kA10);
    sayRight(11.15, 9.2, pictured(num("AntMetros"), meters), kA10);
    say(11.8, 2.4, "Consumo registrado en el periodo", kA8);
    box(11.7, 7.3, 12.2, 9.5);
    sayRight(11.75, 9.2, pictured(num("Consumo"), meters), kA10);
    // The value 9999 in Derechos hides only this label and its box. DerechosT is written on the
    // next line either way.
    if (num("Derechos") != 9999) {
      say(12.4, 2.4, "Derechos de consumo en el periodo", kA8);
      box(12.3, 7.3, 12.8, 9.5);
    }
    say(12.35, 8.1, whole(num("DerechosT"), 8), kA10);
  }

  // Block F.
  void calculation() {
    // A vertical rule at 17.65 splits labels from values. Horizontal rules 0.4 apart separate the
    // rows: six when metered, three otherwise.
    say(9.7, 11.2, "Datos de cálculo", kA8i);
    box(10, 11, 13, 19);
    line(10, 17.65, 13, 17.65);
    const std::vector<double> rules =
        metered_ ? std::vector<double>{10.4, 10.8, 11.2, 11.6, 12.0, 12.4} : std::vector<double>{10.4, 10.8, 11.2};
    for (double row : rules) line(row, 11, row, 19);
    say(10.1, 11.1, "Unidad de medida utilizada (Superficie u otra) ", kA8);
    say(10.1, 17.8, t("UnidadSu"), kA8);
    say(10.5, 11.1, "Número de meses que comprende el recibo", kA8);
    say(10.5, 18.5, whole(num("Meses"), 2), kA8);
    if (!metered_) {
      say(10.9, 11.1, "Precio mantenimiento por unidad de medida/mes", kA8);
      sayRight(10.9, 18.8, price("Mantenim"), kA8);
      return;
    }
    say(10.9, 11.1, "Derechos de consumo por unidad de medida/mes", kA8);
    sayRight(10.9, 18.8, pictured(num("Derechos"), "@E 9999") + " " + unit_, kA8);
    say(11.3, 11.1, "Precio mantenimiento por unidad de medida/mes", kA8);
    sayRight(11.3, 18.8, price("Mantenim"), kA8);
    say(11.7, 11.1, "Precio " + unit_ + " consumido", kA8);
    sayRight(11.7, 18.8, price("PrecioC"), kA8);
    const std::string upTo = whole(num("HastaxmB"), 3);
    // CoAB 1 means one excess price (PrecioSA). Otherwise there are two tiers split at HastaxmB,
    // read as a percentage of the rights when Porcentaje is true and as a quantity of unit_ when
    // it is false.
    if (int(num("CoAB")) == 1) {
      say(12.1, 11.1, "Precio " + unit_ + " sobrepasado", kA8);
      sayRight(12.1, 18.8, price("PrecioSA"), kA8);
    } else if (r_.getLogical("Porcentaje")) {
      say(12.1, 11.1, "Precio " + unit_ + " sobrepasado hasta " + upTo + "% de derechos", kA8);
      sayRight(12.1, 18.8, price("PrecioSB1"), kA8);
      say(12.5, 11.1, "Precio " + unit_ + " sobrepasado más del " + upTo + "% de derechos", kA8);
      sayRight(12.5, 18.8, price("PrecioSB2"), kA8);
    } else {
      say(12.1, 11.1, "Precio " + unit_ + " sobrepasado hasta " + upTo + unit_, kA8);
      sayRight(12.1, 18.8, price("PrecioSB1"), kA8);
      say(12.5, 11.1, "Precio " + unit_ + " sobrepasado más de " + upTo + unit_, kA8);
      sayRight(12.5, 18.8, price("PrecioSB2"), kA8);
    }
    // The sharing line for the third extra concept appears, in a box just under the calculation
    // box, only when both its amount and its quantity are positive.
    if (num("IAdicio3") > 0 && num("Adicio3ToM") > 0) {
      box(13.1, 11, 13.6, 19);
      say(13.25, 11.1,
          "Reparto de " + ALLTRIM(pictured(num("Adicio3ToI"), "@E 999999.99")) + " €  entre " +
              trimmedWhole(num("Adicio3ToM"), 9) + " " + unit_ + " consumidos en " + t("Adicio3Ano"),
          kA8);
    }
  }

  // One line of the billed concepts, when its amount is above zero.
  struct Quantity {
    // A value written right-aligned so that it ends at col.
    std::string text;
    double col = 0;
  };
  // Writes nothing when the amount is not above zero (a NaN is skipped too). Each line it writes
  // moves row_ down 0.5, so printed concepts pack without gaps: with IManteni and IAdicio2
  // positive and IAdicio1 zero, they land at 15.4 and 15.9.
  void conceptLine(const char* amount, const std::string& label, const std::vector<Quantity>& quantities,
                   const char* priceField) {
    if (!(num(amount) > 0)) return;
    say(row_, 2.5, label, kA10);
    for (const Quantity& q : quantities) sayRight(row_, q.col, q.text, kA10);
    sayRight(row_, 15.7, price(priceField), kA10);
    sayRight(row_, 18.5, money(amount), kA10);
    row_ += 0.5;
  }

  // Block G.
  void concepts() {
    // This box, rows 14 to 22.6, also frames the totals and payment blocks drawn later; the rule
    // at 19 closes the concepts area.
    say(13.7, 2.2, "Datos de conceptos facturados e importes", kA8i);
    box(14, 2, 22.6, 19);
    line(15, 2, 15, 19);
    line(19, 2, 19, 19);
    // Resets the line position before any conceptLine call, so the layout does not depend on
    // earlier state.
    row_ = 15.4;
    const std::string months = trimmedWhole(num("Meses"), 2);
    if (!metered_) {
      say(14.5, 3, "Concepto", kA8);
      say(14.2, 10.5, "Unidades", kA8);
      say(14.5, 10.5, "(" + tt("UnidadSu") + ")", kA8);
      say(14.5, 12.5, " Meses ", kA8);
      say(14.2, 14.5, "Precio", kA8);
      say(14.5, 14.2, "Unidad/mes", kA8);
      say(14.5, 17, "Importe", kA8);
      // Rules at these columns split concept, units, months, price and amount in the unmetered
      // layout.
      for (double col : {10.0, 12.0, 14.0, 16.0}) line(14, col, 19, col);
      const std::vector<Quantity> q{{pictured(num("Superficie"), "@E 9999.99"), 11.6}, {months, 13.3}};
      conceptLine("IManteni", "Mantenimiento ", q, "Mantenim");
      conceptLine("IAdicio1", t("Adicio1"), q, "Adicio1Pr");
      conceptLine("IAdicio2", t("Adicio2"), q, "Adicio2Pr");
      return;
    }
    say(14.5, 3, "Concepto", kA8);
    say(14.5, 12.5, "Unidades", kA8);
    say(14.2, 14.5, "Precio", kA8);
    say(14.5, 14.5, "Unidad", kA8);
    say(14.5, 16.7, "Importe en  €", kA8);
    for (double col : {12.0, 14.0, 16.0}) line(14, col, 19, col);
    const std::vector<Quantity> perMonth{{months + " mes.", 13.8}};
    const std::string surface = ALLTRIM(output::STR(output::Number(num("Superficie"), 7, 2)));
    conceptLine("IManteni", "Mantenimiento " + surface + " unidades de medida " + "(" + tt("UnidadSu") + ")",
                perMonth, "Mantenim");
    // Normal consumption is capped at the rights: Consumo 180 with DerechosT 150 gives 150. The
    // excess quantities come from LSobre1 and LSobre2 as stored; the form does not compute them.
    const double normal = num("Consumo") > num("DerechosT") ? num("DerechosT") : num("Consumo");
    conceptLine("IConsumo", "Consumo normal", {{trimmedWhole(normal, 8) + " " + unit_, 13.7}}, "PrecioC");
    const std::string upTo = trimmedWhole(num("HastaxmB"), 3);
    const bool single = int(num("CoAB")) == 1;
    const bool percent = r_.getLogical("Porcentaje");
    // The first excess line follows the same CoAB and Porcentaje choice as the calculation block,
    // and so does its price field.
    const std::string first = single    ? "Consumo sobrepasado"
                              : percent ? "Consumo sobrepasado hasta el " + upTo + "% de derechos"
                                        : "Consumo sobrepasado hasta " + upTo + " " + unit_;
    conceptLine("ISobrepa1", first, {{trimmedWhole(num("LSobre1"), 8) + " " + unit_, 13.7}},
                single ? "PrecioSA" : "PrecioSB1");
    const std::string second = percent ? "Consumo sobrepasado más del " + upTo + "% de derechos"
                                       : "Consumo sobrepasado más de " + upTo + " " + unit_;
    // The second tier always uses PrecioSB2. It appears only when ISobrepa2 is positive, which
    // single-price receipts do not need.
    conceptLine("ISobrepa2", second, {{trimmedWhole(num("LSobre2"), 5) + " " + unit_, 13.7}}, "PrecioSB2");
    conceptLine("IAdicio1", t("Adicio1"), perMonth, "Adicio1Pr");
    conceptLine("IAdicio2", t("Adicio2"), perMonth, "Adicio2Pr");
    conceptLine("IAdicio3", t("Adicio3"), {{pictured(num("Adicio3M"), "@E 999999") + " " + unit_, 13.7}},
                "Adicio3Pr");
  }

  // Block H.
  void generalMeter() {
    // The block is skipped when neither the general meter nor the electricity bill is positive.
    // Each half (water on the left, money on the right) is drawn only for its own positive value.
    // The differences are computed here: ConsumoG 5000 with ConsumoT 4820 gives 180.
    if (!(num("ConsumoG") > 0) && !(num("ImporteL") > 0)) return;
    line(17.6, 2, 17.6, 12);
    line(17.6, 7.5, 19.0, 7.5);
    const std::string_view meters = "@E 99999999";
    if (num("ConsumoG") > 0) {
      const struct {
        double row;
        const char* label;
        double value;
      } rows[] = {{17.8, "Contador General", num("ConsumoG")},
                  {18.2, "Total Recibos", num("ConsumoT")},
                  {18.6, "Diferencia", num("ConsumoG") - num("ConsumoT")}};
      for (const auto& r : rows) {
        say(r.row, 2.3, r.label, kA8);
        say(r.row, 6.7, "m3", kA8);
        box(r.row - 0.1, 4.6, r.row + 0.3, 6.6);
        sayRight(r.row - 0.05, 6.3, pictured(r.value, meters), kA10);
      }
    }
    if (num("ImporteL") > 0) {
      const struct {
        double row;
        const char* label;
        double value;
      } rows[] = {{17.8, "Total recibos", num("ImporteT")},
                  {18.2, "Recibo luz", num("ImporteL")},
                  {18.6, "Diferencia", num("ImporteT") - num("ImporteL")}};
      for (const auto& r : rows) {
        say(r.row, 7.9, r.label, kA8);
        say(r.row, 11.7, "€", kA8);
        box(r.row - 0.1, 9.6, r.row + 0.3, 11.6);
        sayRight(r.row - 0.05, 11.3, pictured(r.value, "@E 99999.99"), kA10);
      }
    }
  }

  // Draws each {row1, col1, row2, col2} segment in turn.
  void lines(std::initializer_list<std::array<double, 4>> all) {
    for (const auto& l : all) line(l[0], l[1], l[2], l[3]);
  }

  // Block I.
  void totals() {
    // Layouts are checked in order. A surcharge already charged (IRecargo > 0) shows total,
    // surcharge and total with surcharge. Otherwise SinRConR 2 shows one surcharge step, 3 shows
    // two steps, and any other value shows a single total. The grey cell is painted before the
    // amounts so it does not cover them.
    const int sinRConR = int(num("SinRConR"));
    if (num("IRecargo") > 0) {
      lines({{19, 16, 21.4, 16}, {19, 19, 21.4, 19}, {19.8, 16, 19.8, 19}, {20.6, 16, 20.6, 19}, {21.4, 16, 21.4, 19}});
      grey(20.65, 16.05, 21.35, 18.95);
      // Dots fill the gap between the label and the amount column.
      say(19.3, 12.2, "Total" + std::string(26, '.'), kA10);
      sayRight(19.3, 18.5, money("ITotal"), kA10);
      say(20.1, 12.2, "Recargo " + whole(num("Recargo"), 2) + " %" + std::string(11, '.'), kA10);
      sayRight(20.1, 18.5, money("IRecargo"), kA10);
      say(20.9, 12.2, "Total a pagar en Euros", kA10);
      sayRight(20.9, 18.5, money("ITotalyR"), kA10);
    } else if (sinRConR == 2) {
      lines({{19, 12, 20.6, 12},
             {19.8, 12, 19.8, 19},
             {20.6, 12, 20.6, 19},
             {19, 16, 20.6, 16},
             {19, 19, 20.6, 19},
             {19.8, 16, 19.8, 19},
             {20.6, 16, 20.6, 19}});
      grey(19.05, 16.05, 19.75, 18.95);
      say(19.2, 12.1, "Sin recargo hasta " + d("FLimite"), kA8);
      sayRight(19.3, 18.5, money("ITotal"), kA10);
      say(19.85, 12.1, "Con el " + whole(num("PorRe1"), 2) + " % de recargo", kA8);
      say(20.2, 12.1, " a partir del " + d("FeRe1"), kA8);
      sayRight(20.1, 18.5, money("ToRe1"), kA10);
    } else if (sinRConR == 3) {
      lines({{19, 12, 21.4, 12},
             {19.8, 12, 19.8, 19},
             {20.6, 12, 20.6, 19},
             {21.4, 12, 21.4, 19},
             {19, 16, 21.4, 16},
             {19, 19, 21.4, 19},
             {19.8, 16, 19.8, 19},
             {20.6, 16, 20.6, 19},
             {21.4, 16, 21.4, 19}});
      grey(19.05, 16.05, 19.75, 18.95);
      say(19.2, 12.1, "Sin recargo hasta " + d("FLimite"), kA8);
      sayRight(19.3, 18.5, money("ITotal"), kA10);
      say(19.85, 12.1, "Con el " + whole(num("PorRe1"), 2) + " % de recargo entre", kA8);
      say(20.2, 12.1, " el " + d("FeRe1") + " y el " + d("FeRe2"), kA8);
      sayRight(20.1, 18.5, money("ToRe1"), kA10);
      say(20.65, 12.1, "Con el " + whole(num("PorRe2"), 2) + " % de recargo", kA8);
      say(21.0, 12.1, "a partir del " + d("FeRe3"), kA8);
      sayRight(20.9, 18.5, money("ToRe2"), kA10);
    } else {
      lines({{19, 16, 19.8, 16}, {19, 19, 19.8, 19}, {19.8, 16, 19.8, 19}});
      grey(19.05, 16.05, 19.75, 18.95);
      say(19.2, 12.2, "Total a pagar en Euros", kA10);
      sayRight(19.3, 18.5, money("ITotalyR"), kA10);
    }
  }

  // Pads to 20 characters so every substr stays in range, then splits 4-4-2-10:
  // "12345678901234567890" gives "1234-5678-90-1234567890". A shorter account leaves spaces in the
  // last groups.
  static std::string bankAccount(const std::string& account) {
    const std::string a = output::PADR(account, 20);
    return a.substr(0, 4) + "-" + a.substr(4, 4) + "-" + a.substr(8, 2) + "-" + a.substr(10, 10);
  }

  // Builds the field names CoEnti<n> and CoCuen<n> at run time and reads them through t(), that
  // is, from the receipt's own fields.
  void bank(int n, double col) {
    const std::string name = "CoEnti" + std::to_string(n);
    const std::string account = "CoCuen" + std::to_string(n);
    say(21.6, col, t(name.c_str()), kA10);
    say(22.0, col, bankAccount(t(account.c_str())), kA10);
  }

  // Block J.
  void payment() {
    // Fixed rules of the payment grid: label column to 5.5, the due-date row under 20.2, the right
    // edge at 12.
    lines({{19, 5.5, 22.6, 5.5}, {20.2, 2, 20.2, 12}, {19, 12.0, 21.4, 12.0}});
    say(19.5, 2.5, "Forma de pago", kA10);
    // Pago 2 is direct debit. The padded 20-character account shows its first 8 and last 4
    // characters with 8 asterisks in between.
    if (int(num("Pago")) == 2) {
      const std::string account = output::PADR(t("Cuenta"), 20);
      say(19.2, 5.8, "Adeudo en cuenta número: ", kA10);
      say(19.7, 5.8, account.substr(0, 8) + "********" + account.substr(16, 4), kA10);
    } else {
      say(19.5, 5.8, "Ventanilla o transferencia bancaria" + t("Cuenta"), kA10);
    }
    say(20.4, 2.3, "Fecha límite de ", kA10);
    // The wording of the due date depends on whether a surcharge has already been charged.
    say(20.8, 2.3, num("IRecargo") > 0 ? "pago voluntario" : "pago sin recargo", kA10);
    say(20.7, 5.8, d("FLimite"), kA10);
    line(21.4, 2, 21.4, 19);
    say(21.6, 2.3, "Entidades bancarias", kA10);
    say(22.0, 2.3, "y cuentas de abono ", kA10);
    // Without a third bank, one or two accounts use columns 5.8 and 12.3. With a third, three
    // narrower columns start at 5.7, 10.2 and 14.7, with dividers between them.
    if (tt("CoEnti3").empty()) {
      bank(1, 5.8);
      if (!tt("CoEnti2").empty()) {
        line(21.4, 12.0, 22.6, 12.0);
        bank(2, 12.3);
      }
      return;
    }
    bank(1, 5.7);
    line(21.4, 10.1, 22.6, 10.1);
    bank(2, 10.2);
    line(21.4, 14.6, 22.6, 14.6);
    bank(3, 14.7);
  }

  // base is the block's top row: the frame runs from base + 0.1 to base + 1.9, the bars start at
  // base + 0.27 and the caption goes below at base + 1.95. The code is built from raw table text;
  // only the caption parts are converted to UTF-8.
  void barcodeBlock(double base) {
    const ReceiptBarcode code = receiptBarcode(frecu_.getText("CoCif"), r_.getText("Numparcela"),
                                               r_.getText("NumRecibo"), r_.getText("Ano"), date("FLimite"),
                                               num("ITotalyR"));
    box(base + 0.1, 2, base + 1.9, 19);
    drawCode128(job_, code.text, base + 0.27, 2.25);
    say(base + 1.95, 2.2,
        "Emisora: " + utf8(code.issuer) + "     Sufijo: " + std::string(kBarcodeSuffix) +
            "    Referencia: " + utf8(code.reference) + "    Identificador: " + code.identifier,
        kA8);
  }

  // The stub's copy of the identification grid, at columns 2 to 10. The caller writes the values,
  // since their rows differ per stub.
  void stubIdentification(double top) {
    say(top + 0.2, 2, "Número de recibo", kA8);
    say(top + 0.9, 2, "Fecha de emisión", kA8);
    say(top + 1.6, 2, "Periodo", kA8);
    box(top, 5, top + 2.1, 10);
    line(top + 0.7, 5, top + 0.7, 10);
    line(top + 1.4, 5, top + 1.4, 10);
  }

  // Block K.
  void lowerPart() {
    // Checked in order: a paid receipt gets the stamp and payment dates and no stub. A direct
    // debit gets only the charge notice, and only when FCargo is set. Every other receipt gets a
    // stub.
    if (paidOnForm(r_)) {
      output::SAYBITMAP(25.5, 13, 5.2, 4, kPaidStamp, job_);
      say(28, 16, d("FPago"), kA10);
      if (!date("FPagoRe").empty()) say(28.5, 16, d("FPagoRe") + " Recargo", kA10);
      return;
    }
    if (int(num("Pago")) == 2) {
      if (!date("FCargo").empty())
        say(25.9, 2, "Este recibo se cargará en la cuenta señalada el día " + d("FCargo"), kA10);
      return;
    }
    // The community name is cut to 45 characters before conversion.
    const std::string community = utf8(frecu_.getText("CoNombre").substr(0, 45));
    const int sinRConR = int(num("SinRConR"));
    // Receipts with a surcharge schedule get a taller stub (from 23.2) that repeats the schedule.
    // The others get the plain stub below.
    if (sinRConR == 2 || sinRConR == 3) {
      say(22.8, 2.1,
          "Cortar por aquí y devolver sellado a la Comunidad con la fecha de pago señalando el importe "
          "pagado si es con recargo",
          kA8i);
      box(23.2, 1, 28.8, 20, &kThick);
      barcodeBlock(23.4);
      stubIdentification(26.5);
      say(26.6, 6, receiptNumber(), kA14b);
      say(27.4, 6.5, d("FEmision"), kA10);
      say(28.1, 5.1, concept25(), kA10);
      say(26.0, 2, community, kA10);
      say(26.0, 12, holderLine(), kA10);
      // The same one-step or two-step schedule as in totals(), moved down to the stub.
      if (sinRConR == 2) {
        lines({{26.5, 12, 26.5, 19},
               {26.5, 12, 28.1, 12},
               {27.3, 12, 27.3, 19},
               {28.1, 12, 28.1, 19},
               {26.5, 16, 28.1, 16},
               {26.5, 19, 28.1, 19},
               {27.3, 16, 27.3, 19},
               {28.1, 16, 28.1, 19}});
        say(26.7, 12.1, "Sin recargo hasta " + d("FLimite"), kA8);
        sayRight(26.8, 18.5, money("ITotal"), kA10);
        say(27.35, 12.1, "Con el " + whole(num("PorRe1"), 2) + " % de recargo", kA8);
        say(27.7, 12.1, " a partir del " + d("FeRe1"), kA8);
        sayRight(27.6, 18.5, money("ToRe1"), kA10);
      } else {
        box(26.5, 12, 28.6, 19);
        lines({{26.5, 16, 28.6, 16}, {27.2, 12, 27.2, 19}, {27.9, 12, 27.9, 19}});
        say(26.7, 12.1, "Sin recargo hasta " + d("FLimite"), kA8);
        sayRight(26.7, 18.5, money("ITotal"), kA10);
        say(27.25, 12.1, "Con el " + whole(num("PorRe1"), 2) + " % de recargo entre", kA8);
        say(27.6, 12.1, " el " + d("FeRe1") + " y el " + d("FeRe2"), kA8);
        sayRight(27.45, 18.5, money("ToRe1"), kA10);
        say(28.0, 12.1, "Con el " + whole(num("PorRe2"), 2) + " % de recargo", kA8);
        say(28.32, 12.1, "a partir del " + d("FeRe3"), kA8);
        sayRight(28.15, 18.5, money("ToRe2"), kA10);
      }
      return;
    }
    // The plain stub puts the bar code above the cut line at 25.4 and its framed part from 25.9.
    barcodeBlock(22.8);
    say(25.4, 0.1,
        std::string(10, '-') + " Cortar por aquí y devolver sellado a la Comunidad  " + std::string(144, '-'), kA8i);
    box(25.9, 1, 28.8, 20, &kThick);
    stubIdentification(26.4);
    say(26.5, 6, receiptNumber(), kA14b);
    say(27.3, 6.5, d("FEmision"), kA10);
    say(28.0, 5.1, concept25(), kA10);
    say(26.5, 10.5, community, kA10);
    say(27.1, 10.5, holderLine(), kA10);
    // The grey cell is painted before the amount, inside its white box.
    say(27.9, 10.5, "Importe pagado en Euros" + std::string(20, '.'), kA10);
    box(27.7, 17, 28.5, 19.5);
    grey(27.75, 17.05, 28.45, 19.45);
    sayRight(27.9, 19, money("ITotalyR"), kA10);
  }

  // References only: Form must not outlive the canvas, the workspace or the two records.
  // printReceiptPage creates and draws it in one expression.
  PageCanvas& job_;
  store::Workspace& ws_;
  const store::WorkArea& r_;
  const store::WorkArea& frecu_;
  // Both are set by the constructor. row_ is reset by concepts() before use.
  std::string unit_;
  bool metered_ = true;
  double row_ = 15.4;
};

}  // namespace

// Stops at the first non-digit: "12A3" gives 12, while " 12" and "A12" give 0.
long long leadingNumber(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Worked through: sum 1000 gives 1000 / 97 = 10.30927…, scaled = 20000097 / 194 = 103093, fraction
// 3093, d 30, digits "70". A d of 0 gives (100 − 0) % 100 = "00". The half-divisor rounding
// assumes a non-negative sum, which receiptBarcode always passes.
std::string referenceCheckDigits(long long sum) {
  // sum / 97 to four decimals, rounded half away from zero, in whole units of
  // 1/10000 so that no binary fraction moves a digit.
  const long long scaled = (sum * 10000 * 2 + 97) / (97 * 2);
  const long long fraction = scaled % 10000;
  const int d = int(fraction / 100);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02d", (100 - d) % 100);
  return digits;
}

// Zero-pads day and month to two digits and the year to four.
std::string formDate(store::Date d) {
  if (d.empty()) return {};
  int year, month, day;
  store::ymdFromJulian(d.julian, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", day, month, year);
  return text;
}

// The issuer is characters 2 to 9 of coCif, padded on the right to 8. With one character or none
// it is all spaces.
ReceiptBarcode receiptBarcode(std::string_view coCif, std::string_view numparcela, std::string_view numRecibo,
                              std::string_view ano, store::Date fLimite, double iTotalyR) {
  ReceiptBarcode code;
  code.issuer = output::PADR(coCif.size() > 1 ? coCif.substr(1, 8) : std::string_view(), 8);
  const std::string reference = std::string(numparcela) + std::string(numRecibo) + std::string(ano);
  if (fLimite.empty()) {
    // Without a due date the identifier is six zeros; otherwise it is DDMMYY, with the year taken
    // modulo 100.
    code.identifier = "000000";
  } else {
    int year, month, day;
    store::ymdFromJulian(fLimite.julian, year, month, day);
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d%02d", day, month, year % 100);
    code.identifier = text;
  }
  // The total is rounded to cents, negatives become 0, and it is zero-padded to ten digits:
  // 123.456 gives 12346 and then "0000012346".
  const long long cents = std::max(0LL, std::llround(output::ROUND(iTotalyR, 2) * 100));
  char amount[24];
  std::snprintf(amount, sizeof amount, "%010lld", cents);
  code.amount = amount;
  // Each part adds only the digits before its first non-digit. The reference joins untrimmed table
  // text, so a leading space or letter in Numparcela makes it add 0.
  const long long sum = leadingNumber(code.issuer) + leadingNumber(kBarcodeSuffix) + leadingNumber(reference) +
                        leadingNumber(code.identifier) + leadingNumber(code.amount);
  code.reference = reference + referenceCheckDigits(sum);
  // The parts are joined with no separators in the fixed order the header describes, ending with a
  // constant "0".
  code.text = "90" + std::string("507") + code.issuer + std::string(kBarcodeSuffix) + code.reference +
              code.identifier + code.amount + "0";
  return code;
}

// With LRecargo true the receipt is not treated as paid, even when FPago is set.
bool paidOnForm(const store::WorkArea& recibos) {
  return !recibos.getDate("FPago").empty() && !recibos.getLogical("LRecargo");
}

// Previews use "-" and the short "Rec." prefix; direct jobs use "/" for several receipts. Only the
// name is trimmed, so number, year and parcel keep their stored padding.
std::string receiptsDocumentName(const store::WorkArea& recibos, std::size_t count, bool preview) {
  const std::string number = utf8(recibos.getText("NumRecibo"));
  const std::string year = utf8(recibos.getText("Ano"));
  const std::string parcel = utf8(recibos.getText("Numparcela"));
  const std::string name = ALLTRIM(utf8(recibos.getText("Nombre")));
  if (preview) {
    if (count > 1) return "Varios recibos " + number + "-" + year;
    return "Rec." + parcel + "-" + number + "-" + year + "-" + name;
  }
  if (count > 1) return "Varios recibos " + number + "/" + year;
  return "Recibo " + parcel + "-" + number + "-" + year + " - " + name;
}

// The page is opened and closed around the drawing, so every receipt is exactly one page.
void printReceiptPage(output::PageCanvas& job, store::Workspace& ws, const store::WorkArea& recibos) {
  job.StartPage();
  Form(job, ws, recibos).draw();
  job.EndPage();
}

// Switches to the ANO order and seeks softly to Ano+NumRecibo. Because the loop compares the
// untrimmed fields joined, year and number must be passed padded as stored.
std::vector<uint32_t> receiptsOfPeriod(store::Workspace& ws, std::string_view year, std::string_view number) {
  store::WorkArea& recibos = ws.area("RECIBOS");
  const uint32_t remembered = recibos.RECNO();
  const int order = recibos.INDEXORD();
  recibos.DBSETORDER(recibos.orderNumber("ANO"));
  std::vector<uint32_t> records;
  const std::string key = std::string(year) + std::string(number);
  for (recibos.DBSEEK(store::Value(key), true); !recibos.Eof(); recibos.DBSKIP()) {
    // A soft seek can land on the next key. This check ends the loop at the first record of
    // another period, so a period with no receipts gives an empty list.
    if (recibos.getText("Ano") + recibos.getText("NumRecibo") != key) break;
    records.push_back(recibos.RECNO());
  }
  // The order is restored before the record, so that DBGOTO runs under the caller's order.
  recibos.DBSETORDER(order);
  recibos.DBGOTO(remembered);
  return records;
}

// The page size is set once for the whole job. Record number 0, numbers past LASTREC and deleted
// records are skipped without a page, and the order is left unchanged.
void IMPRIMERECIBOS(output::PageCanvas& job, store::Workspace& ws, const std::vector<uint32_t>& records) {
  store::WorkArea& recibos = ws.area("RECIBOS");
  const uint32_t remembered = recibos.RECNO();
  job.SetSize(output::kA4WidthTenthsMm, output::kA4LengthTenthsMm);
  for (uint32_t record : records) {
    if (record == 0 || record > recibos.LASTREC()) continue;
    recibos.DBGOTO(record);
    if (recibos.DELETED()) continue;
    printReceiptPage(job, ws, recibos);
  }
  recibos.DBGOTO(remembered);
}

}  // namespace canalix::collection
