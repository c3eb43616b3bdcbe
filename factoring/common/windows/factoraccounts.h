#pragma once
// The factoring account box of the query windows: every account the user may work on, keyed and
// shown by its FCTVAL, with the account's name FCTNAM beside it.
#include "factoring/common/services/factoringservices.h"
#include "formats/nvproperty.h"

class TNVComboBoxEx;

namespace factoring {

// Queries the accounts of every business mode (NTFCTCTL) into `accounts` and fills `box`. It
// selects the first account of side `fctTag` ("E" export, "I" import; FCTTAG of the account),
// or the first account when none is of that side or `fctTag` is empty. A failed query leaves
// both empty (the bank's text has been shown).
void LoadFactorAccounts(TFactoringServices& services, TNVComboBoxEx* box, NVPropertyVector& accounts,
                        const NVString& fctTag = NVString());
// FCTNAM of the account whose FCTVAL is `fctval`; empty when there is none.
NVString FactorName(const NVPropertyVector& accounts, const NVString& fctval);

}  // namespace factoring
