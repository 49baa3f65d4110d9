// The order table as data, and INDEXAFI / ABREFI over it.
#include "store/table_orders.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "store/file_layer.h"
#include "store/index_check.h"
#include "store/names.h"
#include "store/retry_locks.h"

namespace canalix::store {
namespace {

constexpr TagDef kSocios[] = {
    {"NOMBRE", "SOCIOS->Nombre", false},
    {"NUMSOCIO", "SOCIOS->NumSocio", false},
    {"NIF", "SOCIOS->Nif", false},
    {"LOCALIDAD", "SOCIOS->Localidad+SOCIOS->DOMICILIO", false},
    {"PAGO", "str(SOCIOS->Pago,1)", true},
};
constexpr TagDef kParcelas[] = {
    {"NUMSOCIO", "PARCELAS->NumSocio", false},
    {"NUMPARCELA", "PARCELAS->Numparcela", false},
    {"NOMBRE", "PARCELAS->Nombre", false},
    {"PARCELA", "PARCELAS->Parcela", false},
    {"SUPERFICIE", "str(PARCELAS->Superficie,7,2)", true},
    {"CONSUMO", "str(PARCELAS->Consumo,8)", true},
    {"SUPERFICI2", "str(PARCELAS->Superfici2,7,2)", true},
    {"HIDRANTE", "PARCELAS->HIDRANTE+PARCELAS->Nombre", false},
};
constexpr TagDef kRecibos[] = {
    {"NUMPARCELA", "RECIBOS->NumParcela+RECIBOS->Ano+RECIBOS->NumRecibo", true},
    {"ANO", "RECIBOS->Ano+RECIBOS->NumRecibo+RECIBOS->NumParcela", true},
    {"ANO2", "RECIBOS->Ano+RECIBOS->NumRecibo", false},
    {"ANO3", "RECIBOS->Ano+RECIBOS->NumParcela+RECIBOS->NumRecibo", false},
    {"ANO4", "RECIBOS->Ano+RECIBOS->NumRecibo+RECIBOS->NumParcela", false},
    {"ANO5", "RECIBOS->Ano+RECIBOS->NumRecibo+RECIBOS->NumSocio", false},
    {"ANO6", "RECIBOS->Ano+RECIBOS->NumRecibo+RECIBOS->Nombre", false},
    {"ANO7", "RECIBOS->Ano+RECIBOS->NumRecibo+RECIBOS->Parcela", false},
    {"ANO8", "RECIBOS->Ano+RECIBOS->NumRecibo+STR(RECIBOS->Superficie)", false},
    {"ANO9", "RECIBOS->Ano+RECIBOS->NumRecibo+STR(RECIBOS->Consumo)", false},
    {"RECIPEN", "RECIBOS->NumSocio+RECIBOS->NumParcela+RECIBOS->Ano+RECIBOS->NumRecibo", false},
};
constexpr TagDef kUsuarios[] = {{"CLAVE", "USUARIOS->Clave", false}};
constexpr TagDef kAccesos[] = {{"FECHA", "DTOS(ACCESOS->Fecha)", true}};
constexpr TagDef kBic[] = {{"CODIGO", "BIC->Codigo", false}};
constexpr TagDef kGastos[] = {
    {"GASTOS1", "GASTOS->AnNum+DTOS(GASTOS->Fecha)", false},
    {"GASTOS2", "GASTOS->AnNum+GASTOS->Codigo+DTOS(GASTOS->Fecha)", false},
    {"GASTOS3", "SUBSTR(GASTOS->AnNum,5,4)+GASTOS->Codigo+DTOS(GASTOS->Fecha)", false},
};
constexpr TagDef kCodigos[] = {{"CODIGO", "CODIGOS->Codigo", false}};
constexpr TagDef kConcepto[] = {{"CONCEPTO", "CONCEPTO->Concepto", false}};
constexpr TagDef kCaja[] = {{"FECHA", "CAJA->Fecha", true}, {"FECHA2", "CAJA->Fecha", false}};
constexpr TagDef kArqueo[] = {{"FECHA", "ARQUEO->Fecha", true}};
constexpr TagDef kDevoluci[] = {{"RECIBO", "DEVOLUCI->Numparcela+DEVOLUCI->Ano+DEVOLUCI->NumRecibo", false}};

struct TableTags {
  std::string_view table;
  std::span<const TagDef> tags;
};
// In the order INDEXAFI visits the tables.
constexpr TableTags kIndexed[] = {
    {"SOCIOS", kSocios}, {"PARCELAS", kParcelas}, {"RECIBOS", kRecibos}, {"USUARIOS", kUsuarios},
    {"ACCESOS", kAccesos}, {"BIC", kBic},         {"GASTOS", kGastos},   {"CODIGOS", kCodigos},
    {"CONCEPTO", kConcepto}, {"CAJA", kCaja},     {"ARQUEO", kArqueo},  {"DEVOLUCI", kDevoluci},
};

// The tables ABREFI opens, in its order (FRECU2 has no index file).
constexpr std::string_view kOpened[] = {"PARCELAS", "RECIBOS", "ACCESOS", "USUARIOS", "FRECU2", "CONCEPTO",
                                        "CODIGOS",  "GASTOS",  "CAJA",    "ARQUEO",   "BIC",    "DEVOLUCI",
                                        "SOCIOS"};

}  // namespace

std::span<const TagDef> tableOrders(std::string_view table) {
  for (const TableTags& t : kIndexed)
    if (sameName(t.table, table)) return t.tags;
  return {};
}

void createOrders(WorkArea& area, std::string_view table, std::string_view usuariosTag) {
  const bool usuarios = sameName(table, "USUARIOS");
  // The structural index of the area's own file, whatever its name and
  // wherever it lies (the reorganisation builds in its work folder).
  const std::string indexFile =
      std::filesystem::absolute(area.path().parent_path() / (area.path().stem().string() + ".CDX")).string();
  std::vector<NewTag> wanted;
  for (const TagDef& tag : tableOrders(table))
    wanted.push_back({std::string(usuarios ? usuariosTag : tag.name), std::string(tag.keyExpression),
                     std::string(kOrderFor), tag.descending});
  area.createTags(indexFile, wanted);
}

namespace {

std::filesystem::path indexPath(const Workspace& ws, const std::string& table) {
  const std::filesystem::path file = ws.resolve(table + ".DBF");
  return ws.resolve(file.stem().string() + ".CDX");
}

[[noreturn]] void heldByAnotherCopy(const char* operation, const std::string& table) {
  throw EngineError(err::kOpen, err::kOpenSub, operation, table + ".DBF",
                    "la tabla está en uso exclusivo por otro puesto");
}

// Why the index file of `table` cannot be worked with; empty when it can. A
// table another copy holds is waited for: that copy may be building this
// very index.
std::vector<std::string> indexDamage(Workspace& ws, const std::string& table, const std::filesystem::path& index,
                                     const OpenWait& wait, bool trees) {
  const std::string alias = "INDEXAFI$" + table;
  const auto aboutIndex = [&index](const EngineError& e) {
    return sameName(std::filesystem::path(e.file()).filename().string(), index.filename().string());
  };
  try {
    if (!openWaiting(ws, table + ".DBF", alias, true, true, wait)) heldByAnotherCopy("INDEXAFI", table);
  } catch (const EngineError& e) {
    if (!aboutIndex(e)) throw;
    return {e.detail()};
  }
  WorkArea& area = ws.area(alias);
  std::vector<std::string> problems;
  try {
    problems = indexFileDamage(area, table, trees);
  } catch (const EngineError& e) {
    area.DBCLOSEAREA();
    if (!aboutIndex(e)) throw;
    return {e.detail()};
  }
  area.DBCLOSEAREA();
  return problems;
}

// Exclusive use of the data directory for as long as it lives, through the
// copy's own lock, which is then given back as it was held. Refused with
// 32/1012 naming the damaged index file while other copies work there.
class ExclusiveUse {
 public:
  ExclusiveUse(DataDirLock& lock, const std::filesystem::path& index, const std::vector<std::string>& problems)
      : lock_(lock), wasExclusive_(lock.exclusive()), wasShared_(lock.held() && !lock.exclusive()) {
    if (!wasExclusive_ && lock_.makeExclusive() != LockResult::kGranted)
      throw EngineError(err::kCorrupt, err::kCorruptSub, "INDEXAFI", index.string(),
                        "el índice está dañado (" + problems.front() +
                            ") y otros puestos están trabajando con CANALIX; cierre CANALIX en los demás puestos y "
                            "vuelva a entrar para construirlo de nuevo");
  }
  ~ExclusiveUse() {
    if (wasShared_) lock_.share();
    if (!wasExclusive_ && !wasShared_) lock_.release();
  }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;

 private:
  DataDirLock& lock_;
  bool wasExclusive_, wasShared_;
};

// Builds the index file of `name` unless another copy built it meanwhile.
// False when it was found built.
bool buildIndex(Workspace& ws, const std::string& name, const OpenWait& wait) {
  // Another copy starting at the same moment may be building the same index.
  if (!openWaiting(ws, name + ".DBF", name, false, false, wait))
    throw EngineError(err::kOpen, err::kOpenSub, "INDEXAFI", name + ".DBF",
                      "falta el índice de la tabla y otro puesto la está usando; cierre CANALIX en los demás "
                      "puestos y vuelva a entrar");
  WorkArea& area = ws.area(name);
  if (area.indexAttached()) {
    area.DBCLOSEAREA();
    return false;
  }
  try {
    createOrders(area, name);
  } catch (...) {
    area.DBCLOSEAREA();
    std::error_code ec;
    std::filesystem::remove(indexPath(ws, name), ec);  // never leave half an index behind
    throw;
  }
  area.DBCLOSEAREA();
  return true;
}

}  // namespace

namespace {

// INDEXAFI with this copy's lock, or with none: a lock of its own is then
// opened when exclusive use is needed.
IndexReport buildMissingOrDamaged(Workspace& ws, DataDirLock* lock, const OpenWait& wait) {
  IndexReport report;
  for (const TableTags& t : kIndexed) {
    const std::string name(t.table);
    const std::filesystem::path index = indexPath(ws, name);
    std::error_code ec;
    if (std::filesystem::exists(index, ec)) {
      // After a copy died, a tree it left half-split is built again in place
      // once the tables are open (bringIndexesUpToDate), even beside other copies.
      const bool trees = !(lock && lock->foundDeadCopies());
      const std::vector<std::string> problems = indexDamage(ws, name, index, wait, trees);
      if (problems.empty()) continue;
      std::optional<DataDirLock> own;
      // Never renamed under a copy that may have it open.
      const ExclusiveUse alone(lock ? *lock : own.emplace(ws.dataDir(), &ws.env()), index, problems);
      report.setAside.push_back(renameAside(ws.env(), index, ".dañado").filename().string());
      if (buildIndex(ws, name, wait)) report.built.push_back(name);
      continue;
    }
    if (buildIndex(ws, name, wait)) report.built.push_back(name);
  }
  return report;
}

}  // namespace

IndexReport INDEXAFI(Workspace& ws, DataDirLock& lock, const OpenWait& wait) {
  return buildMissingOrDamaged(ws, &lock, wait);
}

IndexReport INDEXAFI(Workspace& ws, const OpenWait& wait) { return buildMissingOrDamaged(ws, nullptr, wait); }

void ABREFI(Workspace& ws, const OpenWait& wait) {
  try {
    for (std::string_view table : kOpened) {
      const std::string name(table);
      if (!openWaiting(ws, name + ".DBF", name, true, false, wait)) heldByAnotherCopy("ABREFI", name);
      WorkArea& area = ws.area(name);
      if (!tableOrders(name).empty() && !area.indexAttached())
        throw EngineError(err::kIndexOpen, err::kIndexOpenSub, "ABREFI", name + ".CDX",
                          "falta el índice de la tabla; vuelva a entrar en CANALIX para construirlo");
      if (area.orderCount() > 0) {
        area.DBSETORDER(1);
        area.DBGOTOP();
      }
    }
  } catch (...) {
    ws.DBCLOSEALL();
    throw;
  }
  ws.select("SOCIOS");
}

std::string setAsideNotice(const std::string& keptAs) {
  const std::string index = keptAs.substr(0, keptAs.find(".CDX") + 4);
  return "El índice " + index + " estaba dañado y se ha construido de nuevo.\r\nEl archivo dañado se conserva como " +
         keptAs + ".";
}

}  // namespace canalix::store
