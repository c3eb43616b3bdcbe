#pragma once
// TBaseExportIFFrm: the export-side detail query (seller's accounts, buyer's name).
#include "tbaseiffrm.h"

class TBaseExportIFFrm : public TBaseIFFrm {
  Q_OBJECT
 protected:
  TBaseExportIFFrm(const char* caption, const char* heading, const QStringList& columns, NVString fields,
                   QWidget* owner)
      : TBaseIFFrm(Side::Export, caption, heading, columns, std::move(fields), owner) {}
};
