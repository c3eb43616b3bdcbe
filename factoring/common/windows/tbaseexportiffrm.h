#pragma once
// TBaseExportIFFrm: the export-side detail query (seller's accounts, buyer's name).
#include "factoring/common/windows/tbaseiffrm.h"

class TBaseExportIFFrm : public TBaseIFFrm {
  Q_OBJECT
 protected:
  TBaseExportIFFrm(const TDetailQueryDef& def, QWidget* owner, TFactoringFormServices* services)
      : TBaseIFFrm(Side::Export, def, owner, services) {}
};
