/*
 * Fills a factoring account box from the business control query for all modes and looks up an
 * account's name by its FCTVAL.
 */
#include "factoraccounts.h"

#include "factoringservices.h"
#include "nvcomponents/tnvcomboboxex.h"

namespace factoring {

void LoadFactorAccounts(TNVComboBoxEx* box, NVPropertyVector& accounts) {
  NVProperty input{{"BUSCOD", kBusinessCode}, {"BUSMOD", "******"}};
  QueryBusinessControl(input, accounts);
  box->InitEx(accounts, "FCTVAL", "FCTVAL");
  box->IndexFirst();
}

NVString FactorName(const NVPropertyVector& accounts, const NVString& fctval) {
  // An empty or all-space value returns empty without searching.
  if (fctval.find_first_not_of(' ') == NVString::npos) return NVString();
  for (const auto& account : accounts)
    if (FieldOf(account, "FCTVAL") == fctval) return FieldOf(account, "FCTNAM");
  return NVString();
}

}  // namespace factoring
