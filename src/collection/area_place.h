// The order and record a work area stands on, put back when the object goes.
#pragma once

#include <cstdint>

#include "store/table_engine.h"

namespace canalix::collection {

class AreaPlace {
 public:
  explicit AreaPlace(store::WorkArea& a) : a_(a), order_(a.INDEXORD()), recno_(a.RECNO()) {}
  ~AreaPlace() {
    a_.DBSETORDER(order_);
    a_.DBGOTO(recno_);
  }
  AreaPlace(const AreaPlace&) = delete;
  AreaPlace& operator=(const AreaPlace&) = delete;

 private:
  store::WorkArea& a_;
  int order_;
  uint32_t recno_;
};

}  // namespace canalix::collection
