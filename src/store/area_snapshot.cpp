// Work-area pictures: the state kept is the one the engine holds per area
// (work_area_state.h), so scopes are restored as the very key prefixes they
// were, whatever value type they came from.
#include "store/area_snapshot.h"

#include "store/work_area_state.h"

namespace canalix::store {

WorkspacePicture takePicture(Workspace& ws) {
  WorkspacePicture picture;
  picture.current = ws.currentAlias();
  for (const std::string& alias : ws.aliases()) picture.areas.push_back(takePicture(ws.area(alias)));
  return picture;
}

AreaPicture takePicture(WorkArea& a) {
  a.DBCOMMIT();
  const WorkArea::State& s = *a.state();
  return {a.alias(), a.path(), a.shared(), a.readOnly(), s.order, s.scopeTop, s.scopeBottom,
          s.filter, s.filterText, a.RECNO(), a.Eof()};
}

void restorePicture(WorkArea& a, const AreaPicture& p) {
  a.DBSETORDER(p.order);
  WorkArea::State& s = *a.state();
  s.scopeTop = p.scopeTop;
  s.scopeBottom = p.scopeBottom;
  if (p.filter) {
    a.DBSETFILTER(p.filter, p.filterText);
  } else {
    a.DBCLEARFILTER();
  }
  if (p.eof) {
    a.DBGOBOTTOM();
    if (!a.Eof()) a.DBSKIP();
  } else {
    a.DBGOTO(p.recno);
  }
}

void restorePicture(Workspace& ws, const WorkspacePicture& picture) {
  for (const AreaPicture& p : picture.areas) {
    if (!ws.used(p.alias)) {
      std::error_code ec;
      if (!std::filesystem::exists(p.file, ec)) continue;
      try {
        if (!ws.DBUSEAREA(true, p.file.string(), p.alias, p.shared, p.readOnly)) continue;
      } catch (const EngineError&) {
        continue;
      }
    }
    restorePicture(ws.area(p.alias), p);
  }
  if (!picture.current.empty() && ws.used(picture.current)) ws.select(picture.current);
}

}  // namespace canalix::store
