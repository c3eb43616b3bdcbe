#pragma once
// TBaseImportIFFrm: the import-side detail query (buyer's accounts, seller's name).
#include "tbaseiffrm.h"

class TBaseImportIFFrm : public TBaseIFFrm {
  Q_OBJECT
 protected:
  TBaseImportIFFrm(const char* caption, const char* heading, const QStringList& columns, NVString fields,
                   QWidget* owner)
      : TBaseIFFrm(Side::Import, caption, heading, columns, std::move(fields), owner) {}
};
