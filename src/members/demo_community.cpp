// The demonstration community: a community of irrigators on the lower
// Guadalfeo (Motril, Granada), its members drawn from fixed lists by a seeded
// generator, every record written by the operation its screen uses.
#include "members/demo_community.h"

#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "members/bank_codes.h"
#include "members/identifiers.h"
#include "members/member_record.h"
#include "members/parcel_record.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "store/julian.h"

namespace canalix::members {
namespace {

using std::string_view;

// Names with Ñ are UTF-8 literals and pass through cp() before they are stored.
constexpr string_view kMaleNames[] = {
    "ANTONIO", "JOSE",     "MANUEL",    "FRANCISCO", "JUAN",     "JOSE ANTONIO", "JOSE MANUEL", "RAFAEL",
    "MIGUEL",  "FERNANDO", "PEDRO",     "JESUS",     "ANGEL",    "LUIS",         "CARLOS",      "ENRIQUE",
    "ANDRES",  "SALVADOR", "JOSE LUIS", "JAVIER",    "EMILIO",   "RAMON",        "VICENTE",     "AGUSTIN",
    "JOAQUIN", "GABRIEL",  "DIEGO",     "CECILIO",   "BERNARDO", "TOMAS"};
constexpr string_view kFemaleNames[] = {
    "MARIA",        "CARMEN",       "ANTONIA",  "DOLORES",    "ANA MARIA",  "ISABEL",   "JOSEFA",
    "FRANCISCA",    "ENCARNACION",  "PILAR",    "MARIA JOSE", "CONCEPCION", "ROSARIO",  "TERESA",
    "MARIA CARMEN", "ANGUSTIAS",    "REMEDIOS", "ROSA MARIA", "MERCEDES",   "LUISA",    "ELENA",
    "INMACULADA",   "PURIFICACION", "SOLEDAD",  "TRINIDAD",   "AURORA",     "VICTORIA", "ASCENSION"};
constexpr string_view kSurnames[] = {
    "GARCIA",    "MARTIN",    "LOPEZ",    "RODRIGUEZ", "SANCHEZ", "FERNANDEZ", "PEREZ",     "GONZALEZ",
    "RUIZ",      "MORENO",    "JIMENEZ",  "MUÑOZ",     "ROMERO",  "ALONSO",    "NAVARRO",   "TORRES",
    "DOMINGUEZ", "VAZQUEZ",   "RAMOS",    "GIL",       "SERRANO", "MOLINA",    "ORTEGA",    "DELGADO",
    "CASTRO",    "ORTIZ",     "RUBIO",    "MARIN",     "NUÑEZ",   "MEDINA",    "CORTES",    "CASTILLO",
    "GARRIDO",   "SANTOS",    "GUERRERO", "LOZANO",    "CANO",    "PRIETO",    "MENDEZ",    "CALVO",
    "PEÑA",      "ALVAREZ",   "ESTEBAN",  "VARGAS",    "RIVAS",   "ARIAS",     "RIVERA",    "MEDEROS",
    "PUERTAS",   "CASTAÑO",   "ORDOÑEZ",  "MALDONADO", "ESTEVEZ", "CARMONA",   "ALMENDROS", "RODRIGO",
    "TRUJILLO",  "ESCAÑUELA", "BARRANCO", "LINARES"};

struct Town {
  string_view name;
  string_view postalCode;
};
// Most members live where the community is; some in the towns around it.
constexpr Town kTowns[] = {{"MOTRIL", "18600"},     {"MOTRIL", "18600"},
                           {"MOTRIL", "18600"},     {"MOTRIL", "18600"},
                           {"SALOBREÑA", "18680"},  {"SALOBREÑA", "18680"},
                           {"LOBRES", "18610"},     {"MOLVIZAR", "18611"},
                           {"ITRABO", "18612"},     {"VELEZ DE BENAUDALLA", "18670"},
                           {"TORRENUEVA", "18720"}, {"CALAHONDA", "18730"},
                           {"ALMUÑECAR", "18690"},  {"LOS GUAJARES", "18615"},
                           {"GRANADA", "18001"}};
constexpr string_view kStreets[] = {
    "C/ REAL",       "C/ NUEVA",           "AVDA. DE SALOBREÑA", "PZA. DE ESPAÑA",        "C/ SAN JOSE",
    "C/ ANCHA",      "C/ CERVANTES",       "CTRA. DE ALMERIA",   "C/ LAS CRUCES",         "C/ DEL AGUA",
    "C/ LA ACEQUIA", "C/ GRANADA",         "C/ SANTA ANA",       "CAMINO DEL PELAILLO",   "C/ DEL MOLINO",
    "C/ FRAGUA",     "AVDA. DE ANDALUCIA", "C/ LA VEGA",         "C/ HUERTA DEL CAPITAN", "C/ CASTILLO"};
constexpr string_view kPlaces[] = {
    "LA VEGA",     "EL TAJO",     "LAS ANGOSTURAS",     "EL PUNTALON",    "CAÑADA DE VARGAS", "LOS MOLINOS",
    "LA CALETA",   "EL VARADERO", "PAGO DEL TRAPICHE",  "HAZA DEL CONDE", "EL PELAILLO",      "LA CAÑA",
    "LOS LLANOS",  "BALSA ALTA",  "CORTIJO DE LA CRUZ", "EL ZAHORI",      "LAS VENTILLAS",    "HAZA LARGA",
    "EL CERRILLO", "LA PALMA",    "PAGO DE LA ACEQUIA", "HUERTA NUEVA",   "EL TABLERO",       "LA GARNATILLA",
    "LOS TABLONES"};

struct CompanyKind {
  char letter;
  string_view prefix;
  string_view suffix;
};
// `letter` decides the CIF's control character. The prefix and suffix wrap a surname or a place to
// form the company name.
constexpr CompanyKind kCompanies[] = {
    {'B', "AGRICOLA ", " S.L."},
    {'B', "HORTOFRUTICOLA ", " S.L."},
    {'A', "FRUTAS TROPICALES ", " S.A."},
    {'E', "HERMANOS ", " C.B."},
    {'V', "S.A.T. ", ""},
    {'F', "COOP. AGRICOLA ", " S.C.A."},
};

// Spanish banks as they appear in the accounts of the area.
constexpr string_view kBanks[] = {"3023", "3023", "2100", "2100", "0049",
                                  "0182", "3058", "0081", "2038", "0487"};

// A field name of the configuration record with the value communitySettings sets on it.
struct Tariff {
  string_view field;
  store::Value value;
};

class Generator {
 public:
  // std::mt19937 is fully specified, so a given seed yields the same draws everywhere. Every later
  // value depends on the order of the calls.
  explicit Generator(uint32_t seed) : random_(seed) {}
  // A whole number in [low, high]; the raw draws keep every platform alike.
  uint32_t between(uint32_t low, uint32_t high) { return low + random_() % (high - low + 1); }
  // This is true for draws 1..percent, so chance(62) holds for 62 of the 100 values.
  bool chance(int percent) { return between(1, 100) <= uint32_t(percent); }
  template <typename T, size_t N>
  const T& pick(const T (&list)[N]) {
    // The index runs from 0 to N-1. Each call consumes one draw.
    return list[between(0, N - 1)];
  }
  // Each digit is drawn separately, so leading zeros occur.
  std::string digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += char('0' + between(0, 9));
    return out;
  }

 private:
  std::mt19937 random_;
};

// Stored text is CP1252, so every UTF-8 literal with accented letters passes through this before
// it is saved.
std::string cp(string_view utf8) { return output::cp1252FromUtf8(utf8); }

// A 20-digit account with its check digits.
std::string account(Generator& g, string_view bank) {
  // Four bank digits, four branch digits, the two check digits that DIGBANCO computes from
  // bank-branch and number, and ten account digits make 20.
  const std::string bankBranch = std::string(bank) + g.digits(4);
  const std::string number = g.digits(10);
  return bankBranch + DIGBANCO(bankBranch, number) + number;
}

// Redrawing until insert succeeds keeps NIF numbers unique within one run.
std::string nif(Generator& g, std::set<uint32_t>& used) {
  uint32_t n = 0;
  do {
    n = g.between(20000000, 79999999);
  } while (!used.insert(n).second);
  char text[16];
  // "0%08u" gives nine characters for the eight-digit number. With the letter that makes the ten
  // characters checkDocument requires, for example "023456789" followed by the letter.
  std::snprintf(text, sizeof text, "0%08u", n);
  return std::string(text) + nifLetter(n);
}

// Both kinds have nine digits: "6" plus 8 digits, or "958" plus 6.
std::string phone(Generator& g, bool mobile) { return (mobile ? "6" + g.digits(8) : "958" + g.digits(6)); }

void fillPerson(Generator& g, MemberForm& m, std::set<uint32_t>& nifs) {
  const bool man = g.chance(62);
  m.sexo = man ? "H" : "M";
  m.is = kNif;
  m.nif = nif(g, nifs);
  m.nomb = cp(man ? g.pick(kMaleNames) : g.pick(kFemaleNames));
  m.ape1 = cp(g.pick(kSurnames));
  m.ape2 = cp(g.pick(kSurnames));
}

void fillCompany(Generator& g, MemberForm& m, std::set<uint32_t>& cifs) {
  const CompanyKind& kind = g.pick(kCompanies);
  uint32_t digits = 0;
  do {
    // The result is seven digits, from 1800000 to 1899999. A repeat is redrawn.
    digits = 1800000 + g.between(0, 99999);  // registered in Granada
  } while (!cifs.insert(digits).second);
  m.sexo = "E";
  m.is = kCif;
  m.nif = cifWithControl(kind.letter, digits);
  const string_view name = g.chance(50) ? g.pick(kSurnames) : g.pick(kPlaces);
  m.razon = cp(std::string(kind.prefix) + std::string(name) + std::string(kind.suffix));
}

void fillAddress(Generator& g, MemberForm& m) {
  const Town& town = g.pick(kTowns);
  m.domicilio = cp(std::string(g.pick(kStreets)) + ", " + std::to_string(g.between(1, 120)));
  m.cpostal = std::string(town.postalCode);
  m.localidad = cp(town.name);
  m.provincia = "GRANADA";
  m.telefono1 = phone(g, g.chance(70));
  if (g.chance(30)) m.telefono2 = phone(g, true);
}

// Payment: most members by direct debit, which needs their account; some
// paying into the community's account or in cash keep an account all the same.
void fillPayment(Generator& g, MemberForm& m) {
  // Draws 1-78 give pago 2 (78%), 79-92 give 1 (14%) and 93-100 give 3 (8%).
  const uint32_t draw = g.between(1, 100);
  m.pago = draw <= 78 ? 2 : draw <= 92 ? 1 : 3;
  // Because of short-circuiting, chance(40) is drawn only when pago is not 2, and that shifts all
  // later draws.
  if (m.pago == 2 || g.chance(40)) m.cuenta = account(g, g.pick(kBanks));
}

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("la demostración no pudo grabar ") + what);
}

config::Settings communitySettings(store::Workspace& ws, Generator& g) {
  // Settings start from the stored record, so fields not listed below keep their values.
  config::Settings s = config::readSettings(config::configurationRecord(ws));
  // The two account() calls here consume draws before any member is made. Reordering these entries
  // changes every member generated.
  const Tariff values[] = {
      {"Cpostal", std::string("18600")},
      {"Localidad", std::string("MOTRIL")},
      {"Provincia", std::string("GRANADA")},
      {"ProvinciaC", std::string("18")},
      {"LocalidadC", std::string("140")},
      {"CoNombre", cp("C.R. DE LA VEGA BAJA DEL GUADALFEO")},
      {"CoCif", cifWithControl('G', 1841253)},
      {"CoDomi", cp("C/ ANCHA, 12 - 1º")},
      {"CoCpostal", std::string("18600")},
      {"CoLoca", std::string("MOTRIL")},
      {"CoProvin", std::string("GRANADA")},
      {"CoTele", std::string("958 600 123 - 958 600 124")},
      {"CoMail", std::string("administracion@regantesguadalfeo.es")},
      {"CoEnti1", std::string("CAJA RURAL DE GRANADA")},
      {"CoCuen1", account(g, "3023")},
      {"CoEnti2", std::string("CAIXABANK")},
      {"CoCuen2", account(g, "2100")},
      // Water by meter in cubic metres, billed every three months: an
      // allowance per marjal and month, one price beyond it.
      {"Contador", 2.0},
      {"ContadorSi", 1.0},
      {"UnidadSu", std::string("marjales")},
      {"Meses", 3.0},
      {"Derechos", 40.0},
      {"Mantenim", 1.50},
      {"PrecioC", 0.12},
      {"CoAB", 1.0},
      {"PrecioSA", 0.30},
      {"Adicio1", cp("Canon de regulación")},
      {"Adicio1Pr", 0.40},
      {"Adicio2", cp("Amortización de obras")},
      {"Adicio2Pr", 0.25},
      {"SinRConR", 2.0},
      {"PorRe1", 10.0},
      // A quarter's reading above 150 or below 5 m3 per marjal is worth a look.
      {"Aviso1", true},
      {"ConAviso1", 150.0},
      {"Aviso2", true},
      {"ConAviso2", 5.0},
      {"FDiferen", false},
      {"Ultima0", false},
      // One vote up to 10 marjales (a marjal is 528.42 m2), one more per 10 begun.
      {"AutoVoto", true},
      {"Equim2", 528.42},
      {"Desde1m2", 1.0},
      {"Hasta1m2", 5284.20},
      {"Votos1", 1.0},
      {"Desde2m2", 5284.20},
      {"Votos2", 1.0},
  };
  for (const Tariff& t : values) s.set(t.field, t.value);
  return s;
}

// Meter readings of one quarter: the previous index where the meter stood,
// the last one a consumption fitting the surface later.
void fillReadings(Generator& g, Parcel& p) {
  // Every parcel gets the same fixed quarter.
  p.antFecha = store::makeDate(2014, 3, 31);
  p.actFecha = store::makeDate(2014, 6, 30);
  p.antMetros = g.between(0, 40000);
  // A parcel without a receipt shows no consumption.
  if (p.noRecibo) {
    p.actMetros = p.antMetros;
  } else {
    // Consumption per marjal is 12-130 m3, times the surface, rounded. For example, 40 × 2.35 =
    // 94. This stays within the 5 and 150 warning limits set above.
    const double perMarjal = g.between(12, 130);
    p.actMetros = p.antMetros + double(long(perMarjal * p.superficie + 0.5));
    // 4% of billed parcels get an observation, split evenly between the two texts.
    if (g.chance(4)) p.actObserva = cp(g.chance(50) ? "LECTURA ESTIMADA" : "CONTADOR CAMBIADO");
  }
  p.consumo = p.actMetros - p.antMetros;
}

std::string parcelNumber(Generator& g, std::set<uint32_t>& used) {
  uint32_t n = 0;
  do {
    // The sector 1-9 goes in the ten-thousands and the meter 1-1999 below it. For example, 3 and
    // 57 give 30057, so the number always has five digits.
    n = g.between(1, 9) * 10000 + g.between(1, 1999);  // sector and meter
  } while (!used.insert(n).second);
  return std::to_string(n);
}

}  // namespace

std::string cifWithControl(char letter, uint32_t digits) {
  char text[8];
  // Digits above seven are dropped, and shorter values are zero-padded. `text` holds 7 characters
  // plus the terminator.
  std::snprintf(text, sizeof text, "%07u", digits % 10000000);
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    const int d = text[i] - '0';
    // Digits in even positions are doubled and their digits summed (9 becomes 18, giving 9), while
    // odd positions add as they are. For 1841253 the sum is 2+8+8+1+4+5+6 = 34.
    if (i % 2 == 1) {
      sum += d;
    } else {
      sum += (2 * d) / 10 + (2 * d) % 10;
    }
  }
  // The control brings the sum up to a multiple of 10: 34 gives 6, and a sum of 40 gives 0. So
  // cifWithControl('G', 1841253) is "G18412536".
  const int control = (10 - sum % 10) % 10;
  const bool asLetter = std::string_view("NPQRSW").find(letter) != std::string_view::npos;
  return std::string(1, letter) + text + (asLetter ? "JABCDEFGHI"[control] : char('0' + control));
}

DemoSummary fillDemoCommunity(ui::UiPort& ui, store::Workspace& ws, const DemoOptions& options) {
  Generator g(options.seed);
  // The configuration is saved first, before any member or parcel is written.
  require(config::saveSettings(ui, config::configurationRecord(ws), communitySettings(ws, g)),
          "la configuración");

  DemoSummary summary;
  // NIF numbers, CIF digits and parcel numbers are kept unique in three separate sets.
  std::set<uint32_t> documents, companyDocuments, parcelNumbers;
  Parcel last;
  for (int i = 0; i < options.members; ++i) {
    MemberForm m = newMemberForm(ws);
    // About 5% of members are companies. Their uniqueness set is kept apart from persons' NIFs.
    const bool company = g.chance(5);
    if (company) {
      fillCompany(g, m, companyDocuments);
      ++summary.companies;
    } else {
      fillPerson(g, m, documents);
    }
    fillAddress(g, m);
    fillPayment(g, m);
    // About 2% of members are inactive.
    m.inactivo = g.chance(2);
    require(saveMember(ui, ws, m, true), "un socio");
    ++summary.members;

    // 45% of members get one parcel; the rest get 2 to 4.
    const uint32_t count = g.chance(45) ? 1 : g.between(2, 4);
    for (uint32_t k = 0; k < count; ++k) {
      Parcel p = newParcel(ws.area("SOCIOS"), ws.area("FRECU2"));
      p.numparcela = parcelNumber(g, parcelNumbers);
      p.parcela = cp(g.pick(kPlaces));
      // Whole hundredths from 0.50 to 30.00 marjales.
      p.superficie = double(g.between(50, 3000)) / 100.0;                // 0.50 to 30 marjales
      // Marjales are converted to áreas at 528.42 m2 each and rounded to hundredths. For example,
      // 2.35 × 528.42 = 1241.787, which gives 12.42.
      p.superfici2 = double(long(p.superficie * 528.42 + 0.5)) / 100.0;  // in áreas
      // 109 to 114 with its first digit dropped gives "09" to "14". "CZ" plus 2 plus 6 digits is
      // 10 characters.
      p.contadorId = "CZ" + std::to_string(9 + g.between(0, 5) + 100).substr(1) + g.digits(6);  // ten characters: the reading file's column
      // The hydrant's sector is the parcel number's first digit, so parcel 30057 gets "H-3."
      // followed by 1-24.
      p.hidrante = "H-" + std::to_string(p.numparcela[0] - '0') + "." + std::to_string(g.between(1, 24));
      p.poligono = std::to_string(g.between(1, 30));
      p.parcelaCa = std::to_string(g.between(1, 400));
      p.noRecibo = g.chance(3);
      // Only parcels of direct-debit members may get an account of their own, at 3%.
      if (m.pago == 2 && g.chance(3)) p.cuenta = account(g, g.pick(kBanks));
      fillReadings(g, p);
      require(saveParcel(ui, ws, p, true, '1'), "una parcela");
      // The last parcel saved is kept for the mode-2 save that follows the loop.
      last = p;
      ++summary.parcels;
    }
  }
  // The readings were taken on the configuration's dates: a reading saved in
  // mode 2 carries them there, as the reading screen does.
  if (summary.parcels > 0) require(saveParcel(ui, ws, last, false, '2'), "las fechas de lectura");
  // This runs once, after every member and parcel has been saved.
  PONVOTOSATODOS(ui, ws);
  return summary;
}

}  // namespace canalix::members
