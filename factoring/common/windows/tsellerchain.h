#pragma once
// TSellerChain: the seller's part of an application window — the customer box (the factoring
// customers of the chosen business mode, shown by FCTVAL), the customer's name beside it and,
// in the limit application, the customer's accounts and the bank's branch and outlet boxes:
//
//   mode -> customers (NTFCTCTL) -> first customer -> name, accounts (NTCUSACC)
//   account chosen -> branch and outlet disabled (the account's own branch is sent)
//   no account     -> branch (NTDPTNBR, SYBBKNBR) -> its outlets (SYDPTNBR)
//
// The chain connects its own change handlers; a failed query shows the bank's text and leaves
// the box concerned empty.
#include <map>

#include "formats/nvproperty.h"

class TApplicationFrm;
class TNVComboBoxEx;
class TNVEdit;

namespace factoring {
class TFactoringServices;
}

class TSellerChain {
 public:
  struct Controls {
    TNVComboBoxEx* customer = nullptr;  // FCTVAL
    TNVEdit* name = nullptr;            // FCTNAM of the customer
    TNVComboBoxEx* account = nullptr;   // optional: the customer's accounts (ACCOUNT)
    TNVComboBoxEx* branch = nullptr;    // optional, with `outlet`: MNUNAM keyed by MNUCOD
    TNVComboBoxEx* outlet = nullptr;
  };

  TSellerChain(TApplicationFrm& window, factoring::TFactoringServices& services, Controls controls);

  // Empties the customer box and everything after it, then queries the customers of mode
  // `busMod`, selects the first and loads its name and accounts. An empty mode only empties.
  void LoadCustomers(const NVString& busMod);
  // Fills the branch box (nothing selected, so the outlet box stays empty).
  void LoadBranches();

  // The customer the box shows (FCTVAL equal to its text); null when none.
  const NVProperty* Customer() const;
  // The account the account box shows; null when none is chosen.
  const NVProperty* Account() const;
  // Selects the account whose ACCNBR is `accNbr`; false when the customer has none such.
  bool SelectAccount(const NVString& accNbr);

  const NVPropertyVector& Customers() const { return customers_; }

 private:
  void CustomerChange();
  void AccountChange();
  void BranchChange();

  TApplicationFrm& window_;
  factoring::TFactoringServices& services_;
  Controls c_;
  NVPropertyVector customers_;
  std::map<NVString, NVProperty> accounts_;  // by ACCOUNT, the text the account box shows
};
