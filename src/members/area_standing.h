// Puts a work area back on the record it stood on (or at end of file) when a
// walk over the table is done, whatever the walk moved it to.
#pragma once

#include <cstdint>

#include "store/table_engine.h"

namespace canalix::members {

class Standing {
 public:
  explicit Standing(store::WorkArea& area) : area_(area), recno_(area.RECNO()), eof_(area.Eof()) {}
  ~Standing() { area_.DBGOTO(eof_ ? area_.LASTREC() + 1 : recno_); }
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;

 private:
  store::WorkArea& area_;
  uint32_t recno_;
  bool eof_;
};

}  // namespace canalix::members
