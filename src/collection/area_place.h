// The order, scopes, filter and record a work area stands on, put back when
// the object goes.
#pragma once

#include "store/area_snapshot.h"
#include "store/table_engine.h"

namespace canalix::collection {

class AreaPlace {
 public:
  explicit AreaPlace(store::WorkArea& a) : a_(a), picture_(store::takePicture(a)) {}
  ~AreaPlace() { store::restorePicture(a_, picture_); }
  AreaPlace(const AreaPlace&) = delete;
  AreaPlace& operator=(const AreaPlace&) = delete;

 private:
  store::WorkArea& a_;
  store::AreaPicture picture_;
};

}  // namespace canalix::collection
