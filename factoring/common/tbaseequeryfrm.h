/*
 * Business list base fixed to the export side; each window supplies only its transaction code.
 */
#pragma once
// TBaseEQueryFrm: the export business list.
#include "tbasequeryfrm.h"

class TBaseEQueryFrm : public TBaseQueryFrm {
  Q_OBJECT
 protected:
  TBaseEQueryFrm(std::string transactionCode, QWidget* owner)
      : TBaseQueryFrm(Side::Export, std::move(transactionCode), owner) {}
};
