/*
 * Declares eight windows whose whole behaviour is a constructor with fixed texts and one Query
 * override. Each is built with only an owner, so a factory can create it with nullptr.
 */
#pragma once
// The detail queries that differ from their base only in caption, list heading, columns and
// the service they run (receivables and associated limits have their own headers).
#include "tbaseexportiffrm.h"
#include "tbaseimportiffrm.h"

// The first four derive from TBaseExportIFFrm and the last four from TBaseImportIFFrm, matching
// the export and import services their Query calls.
class TReceiveDetailQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TReceiveDetailQueryFrm(QWidget* owner = nullptr);
 protected:
  // Overrides the base's query hook. Its result and the rows it fills are exactly those of the
  // single service call in the .cpp.
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TDiscountQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TDiscountQueryFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TDisputeQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TDisputeQueryFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TFinancingInfoQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TFinancingInfoQueryFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TQryReceivableDetailFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryReceivableDetailFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TQryPaidUpDetailFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryPaidUpDetailFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TQryImportDiscountFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryImportDiscountFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};

class TQryImportDisputeFrm : public TBaseImportIFFrm {
  Q_OBJECT
 public:
  explicit TQryImportDisputeFrm(QWidget* owner = nullptr);
 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
};
