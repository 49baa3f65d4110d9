// Multi-community mode: one installation keeping several communities, each in
// its own sub-folder "COMU" + two-digit code of the program's folder, listed
// in the table COMU of the program's folder.
//
// The mode is chosen by the start-up parameter "COMUNIDADES=N" (any case),
// N the number of communities, 2 to 30.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::shell {

inline constexpr std::string_view kCommunitiesParameter = "COMUNIDADES=";
inline constexpr std::string_view kWrongParameter = "Parámetro incorrecto. Se terminará la ejecución del programa";
inline constexpr std::string_view kChooserTitle = "CANALIX - Elegir Comunidad de Regantes para trabajar con ella";
inline constexpr std::string_view kChooserHeading = "COMUNIDADES DE REGANTES";
inline constexpr std::string_view kCommunityNamePrefix = "COMUNIDAD DE REGANTES NÚM. ";
inline constexpr std::string_view kComuTable = "COMU";
// The files a new community directory receives from the program's folder.
inline constexpr std::string_view kCommunitySeedFiles[] = {"LOGOTIPO.BMP", "CODIGOS.DBF", "BIC.DBF", "BIC.CDX"};

// Whether `parameter` selects multi-community mode.
bool selectsMultiCommunity(std::string_view parameter);
// N of a multi-community parameter; nullopt when it is not a whole number
// from 2 to 30.
std::optional<int> communityCount(std::string_view parameter);

struct Community {
  uint32_t record = 0;
  std::string code;  // "01".."30"
  std::string name;  // UTF-8, trimmed
};

// "01" .. N with the names "COMUNIDAD DE REGANTES NÚM. " + code, when COMU
// does not exist in `programDir`; an existing list is never changed. The
// table appears complete or not at all. Throws EngineError.
void createCommunityList(store::Workspace& programWs, int count);
// Opens COMU shared in `programWs` (alias COMU).
void openCommunityList(store::Workspace& programWs);
// The communities of the open COMU, in record order.
std::vector<Community> readCommunities(store::Workspace& programWs);

// The code, " - " and the trimmed name.
std::string communityTitle(const Community& community);
// The community code a title starts with (its first two characters read as a
// number); 0 in single-community mode.
int communityCode(std::string_view communityTitle);
// The data folder of `communityTitle`: `programDir` itself in single-community
// mode, else its sub-folder "COMU" + code.
std::filesystem::path communityDataDir(const std::filesystem::path& programDir, std::string_view communityTitle);

// COMUNIDADES' save: writes `name` (UTF-8) into record `record` of COMU under
// the record-lock idiom. True when written.
bool renameCommunity(ui::UiPort& ui, store::Workspace& programWs, uint32_t record, const std::string& name,
                     const store::Sleeper& sleep = {});

// Prepares the folder of `code` beside COMU: a new one is created and given
// the seed files of the program's folder; an existing one missing BIC.DBF or
// BIC.CDX gets both again. Seed files absent from the program's folder are
// left out (start-up creates the missing tables). Returns the folder.
std::filesystem::path prepareCommunityDirectory(const std::filesystem::path& programDir, const std::string& code);

}  // namespace canalix::shell
