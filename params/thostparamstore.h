#pragma once
// THostParamStore: TParamStore on the host context library binding (THostContext). The binding
// must exist (start-up binds it before it creates the system property store).
#include "params/tparamstore.h"

class THostParamStore : public TParamStore {
 public:
  NVString GetTable(const NVString& table) override;
  void SetTable(const NVString& table, const NVString& text) override;
  NVString GetTableSection(const NVString& table, const NVString& section) override;
  NVString GetTableValue(const NVString& table, const NVString& section, const NVString& key) override;
  NVString GetTableKey(const NVString& table, const NVString& section, const NVString& value) override;
  NVString GetRecordSetTable(const NVString& table) override;
  void SetRecordSetTable(const NVString& table, const NVString& text) override;
  NVString GetRecordSetSection(const NVString& table, const NVString& section) override;
};
