/*
 * Import-side business list: the shared business list fixed to the import side, its description
 * giving caption and query code.
 */
#pragma once
// TBaseIQueryFrm: the import business list.
#include "factoring/common/windows/tbasequeryfrm.h"

class TBaseIQueryFrm : public TBaseQueryFrm {
  Q_OBJECT
 protected:
  TBaseIQueryFrm(const TBusinessListDef& def, QWidget* owner, TFactoringFormServices* services)
      : TBaseQueryFrm(Side::Import, def, owner, services) {}
};
