/*
 * Declares eight query windows: four built on TBaseExportIFFrm and four, named with Qry, built on
 * TBaseImportIFFrm. Each one adds nothing but a constructor whose owner and services default to
 * null. The matching source file gives each constructor the record that sets its caption, columns
 * and service.
 */
#pragma once
// The detail queries that are their description alone: caption, list heading, columns and the
// detail service they run (receivables and associated limits have their own headers).
#include "factoring/common/windows/tbaseexportiffrm.h"
#include "factoring/common/windows/tbaseimportiffrm.h"

// The export windows list invoices or financing against the buyer.
class TReceiveDetailQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TReceiveDetailQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TDiscountQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TDiscountQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TDisputeQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TDisputeQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TFinancingInfoQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TFinancingInfoQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

// The import windows list invoices against the seller and share one result heading.
class TQryReceivableDetailFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryReceivableDetailFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TQryPaidUpDetailFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryPaidUpDetailFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TQryImportDiscountFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryImportDiscountFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};

class TQryImportDisputeFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryImportDisputeFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
};
