#pragma once
// A parameter store held in memory, with the host store's rules: TIni tables answer sections as
// record lines and values by key or value; record-set tables answer a section as record lines;
// reading a missing table fails with "Table <name> not found".
#include <map>

#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "params/tparamstore.h"

class MemoryParamStore : public TParamStore {
 public:
  NVString GetTable(const NVString& table) override;
  void SetTable(const NVString& table, const NVString& text) override;
  NVString GetTableSection(const NVString& table, const NVString& section) override;
  NVString GetTableValue(const NVString& table, const NVString& section, const NVString& key) override;
  NVString GetTableKey(const NVString& table, const NVString& section, const NVString& value) override;
  NVString GetRecordSetTable(const NVString& table) override;
  void SetRecordSetTable(const NVString& table, const NVString& text) override;
  NVString GetRecordSetSection(const NVString& table, const NVString& section) override;

 private:
  TIni& Ini(const NVString& table);
  TIniPlus& Plus(const NVString& table);

  std::map<NVString, TIni> inis_;
  std::map<NVString, TIniPlus> pluses_;
};
