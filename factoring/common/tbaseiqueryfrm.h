/*
 * Business list base fixed to the import side; each window supplies only its transaction code.
 */
#pragma once
// TBaseIQueryFrm: the import business list.
#include "tbasequeryfrm.h"

class TBaseIQueryFrm : public TBaseQueryFrm {
  Q_OBJECT
 protected:
  TBaseIQueryFrm(std::string transactionCode, QWidget* owner)
      : TBaseQueryFrm(Side::Import, std::move(transactionCode), owner) {}
};
