#pragma once
// TBaseImportIFFrm: the import-side detail query (buyer's accounts, seller's name).
#include "factoring/common/windows/tbaseiffrm.h"

class TBaseImportIFFrm : public TBaseIFFrm {
  Q_OBJECT
 protected:
  TBaseImportIFFrm(const TDetailQueryDef& def, QWidget* owner, TFactoringFormServices* services)
      : TBaseIFFrm(Side::Import, def, owner, services) {}
};
