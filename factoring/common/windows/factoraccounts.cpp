/*
 * Fills a factoring account box from the account query and looks up an account's name by its
 * FCTVAL.
 */
#include "factoring/common/windows/factoraccounts.h"

#include "nvcomponents/tnvcomboboxex.h"

namespace factoring {

void LoadFactorAccounts(TFactoringServices& services, TNVComboBoxEx* box, NVPropertyVector& accounts,
                        const NVString& fctTag) {
  services.QueryFactorAccounts("******", accounts);
  box->InitEx(accounts, "FCTVAL", "FCTVAL");
  box->IndexFirst();
  // With no side tag, the first account stays selected.
  if (fctTag.empty()) return;
  for (const auto& account : accounts) {
    if (FieldOf(account, "FCTTAG") != fctTag) continue;
    box->IndexStr(FieldOf(account, "FCTVAL"), false);
    return;
  }
}

NVString FactorName(const NVPropertyVector& accounts, const NVString& fctval) {
  // An empty or all-blank value returns empty without searching.
  if (fctval.find_first_not_of(' ') == NVString::npos) return NVString();
  for (const auto& account : accounts)
    if (FieldOf(account, "FCTVAL") == fctval) return FieldOf(account, "FCTNAM");
  return NVString();
}

}  // namespace factoring
