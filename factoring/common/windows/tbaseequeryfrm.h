/*
 * Export-side business list: the shared business list fixed to the export side, its description
 * giving caption and query code.
 */
#pragma once
// TBaseEQueryFrm: the export business list.
#include "factoring/common/windows/tbasequeryfrm.h"

class TBaseEQueryFrm : public TBaseQueryFrm {
  Q_OBJECT
 protected:
  TBaseEQueryFrm(const TBusinessListDef& def, QWidget* owner, TFactoringFormServices* services)
      : TBaseQueryFrm(Side::Export, def, owner, services) {}
};
