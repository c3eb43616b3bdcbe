#pragma once
// TParamStore: the parameter-table services of the host context that TSysProperty relies on.
// THostParamStore forwards them to the host context library (ordinals 300, 301, 306, 308, 309,
// 350, 351, 355); tests give TSysProperty a store of their own. Every operation raises
// TException with the store's error text when the store fails.
#include "formats/nvstring.h"

class TParamStore {
 public:
  virtual ~TParamStore() = default;

  // A TIni table as its text (300) and its replacement (301).
  virtual NVString GetTable(const NVString& table) = 0;
  virtual void SetTable(const NVString& table, const NVString& text) = 0;
  // One section of a TIni table as one record line, "KEY=value ;" per pair (306).
  virtual NVString GetTableSection(const NVString& table, const NVString& section) = 0;
  // The value of key in section; empty when absent (308).
  virtual NVString GetTableValue(const NVString& table, const NVString& section, const NVString& key) = 0;
  // The first key of section whose value equals value; empty when none (309).
  virtual NVString GetTableKey(const NVString& table, const NVString& section, const NVString& value) = 0;
  // A TIniPlus table as its text (350) and its replacement (351).
  virtual NVString GetRecordSetTable(const NVString& table) = 0;
  virtual void SetRecordSetTable(const NVString& table, const NVString& text) = 0;
  // The records of one section of a TIniPlus table as record lines each ended by CR LF (355).
  virtual NVString GetRecordSetSection(const NVString& table, const NVString& section) = 0;
};
