#pragma once
// The factoring account box of the query windows: every account the user may work on, keyed and
// shown by its FCTVAL, with the account's name FCTNAM beside it.
#include "formats/nvproperty.h"

class TNVComboBoxEx;

namespace factoring {

// Queries the accounts of every business mode (NTFCTCTL) into `accounts`, fills `box` and
// selects the first; a failed query leaves both empty (the host's text has been shown).
void LoadFactorAccounts(TNVComboBoxEx* box, NVPropertyVector& accounts);
// FCTNAM of the account whose FCTVAL is `fctval`; empty when there is none.
NVString FactorName(const NVPropertyVector& accounts, const NVString& fctval);

}  // namespace factoring
