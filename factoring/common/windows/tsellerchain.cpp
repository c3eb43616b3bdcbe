/*
 * Drives the seller boxes of an application window as a cascade. Loading customers refills the
 * customer box and runs CustomerChange, which sets the name, refills the account box and runs
 * AccountChange, which enables or disables the branch and outlet boxes. Fills made by the code run
 * under a QSignalBlocker and call the next handler directly, so each step runs once rather than
 * again through the box's change signal.
 */
#include "factoring/common/windows/tsellerchain.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/tapplicationfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"

TSellerChain::TSellerChain(TApplicationFrm& window, factoring::TFactoringServices& services, Controls controls)
    : window_(window), services_(services), c_(controls) {
  // The wrapper runs a member handler through Guarded, so an exception from a bank query is shown
  // as a message instead of leaving a Qt slot.
  auto guarded = [this](void (TSellerChain::*handler)()) {
    return [this, handler] { Guarded(&window_, [this, handler] { (this->*handler)(); }); };
  };
  QObject::connect(c_.customer, &QComboBox::currentIndexChanged, &window_, guarded(&TSellerChain::CustomerChange));
  // The optional boxes are wired only when present; the branch handler also needs the outlet box,
  // because it fills that box.
  if (c_.account != nullptr)
    QObject::connect(c_.account, &QComboBox::currentIndexChanged, &window_, guarded(&TSellerChain::AccountChange));
  if (c_.branch != nullptr && c_.outlet != nullptr)
    QObject::connect(c_.branch, &QComboBox::currentIndexChanged, &window_, guarded(&TSellerChain::BranchChange));
}

void TSellerChain::LoadCustomers(const NVString& busMod) {
  customers_.clear();
  {
    const QSignalBlocker quiet(c_.customer);
    c_.customer->Clear();
  }
  if (!busMod.empty()) {
    NVPropertyVector rows;
    // The query result replaces customers_ only on success; otherwise the list cleared above stays
    // empty and the box is initialized empty.
    if (services_.QueryFactorAccounts(busMod, rows)) customers_ = std::move(rows);
    const QSignalBlocker quiet(c_.customer);
    c_.customer->Init(customers_, "FCTVAL");
    c_.customer->IndexFirst();
  }
  // This runs even for an empty mode, so the name and the accounts are cleared to match the empty
  // customer box.
  CustomerChange();
}

const NVProperty* TSellerChain::Customer() const {
  const NVString fctval = c_.customer->GetAnsiString();
  if (fctval.empty()) return nullptr;
  // The match is by the box's text, so with duplicate FCTVAL values the first customer in query
  // order is returned.
  for (const auto& customer : customers_)
    if (FieldOf(customer, "FCTVAL") == fctval) return &customer;
  return nullptr;
}

void TSellerChain::CustomerChange() {
  c_.name->SetValue(NVString());
  const NVProperty* customer = Customer();
  if (customer != nullptr) c_.name->SetValue(FieldOf(*customer, "FCTNAM"));
  // Without an account box the chain ends at the customer's name.
  if (c_.account == nullptr) return;

  accounts_.clear();
  NVPropertyVector rows;
  if (customer != nullptr && services_.QuerySellerAccounts(FieldOf(*customer, "BBKNBR"), rows)) {
    for (auto& account : rows) {
      NVString text = FieldOf(account, "ACCOUNT");
      // The map key is the ACCOUNT text; emplace keeps the first record for a repeated text and
      // drops the later ones.
      accounts_.emplace(std::move(text), std::move(account));
    }
  }
  // A blank first entry lets the user go back to "no account", which sends the outlet instead.
  NVPropertyVector items{{{"ACCOUNT", ""}}};
  // The entries after the blank one come in map key order (sorted text), not in the order the
  // query returned them.
  for (const auto& [text, account] : accounts_) items.push_back({{"ACCOUNT", text}});
  {
    const QSignalBlocker quiet(c_.account);
    c_.account->Init(items, "ACCOUNT");
  }
  // The account box was filled with its signals blocked, so the handler is called here instead.
  AccountChange();
}

const NVProperty* TSellerChain::Account() const {
  if (c_.account == nullptr) return nullptr;
  auto it = accounts_.find(c_.account->GetAnsiString());
  return it == accounts_.end() ? nullptr : &it->second;
}

bool TSellerChain::SelectAccount(const NVString& accNbr) {
  if (c_.account == nullptr || accNbr.empty()) return false;
  for (const auto& [text, account] : accounts_) {
    // The search is by ACCNBR; the box is selected through its ACCOUNT text, the key the box
    // shows.
    if (FieldOf(account, "ACCNBR") != accNbr) continue;
    c_.account->SetAnsiString(text);
    return true;
  }
  return false;
}

void TSellerChain::AccountChange() {
  if (c_.branch == nullptr || c_.outlet == nullptr) return;
  const bool chosen = !c_.account->GetAnsiString().empty();
  // This setCurrentIndex is not blocked, so when a branch was selected the branch handler runs and
  // empties the outlet box.
  if (chosen) c_.branch->setCurrentIndex(-1);
  c_.branch->setEnabled(!chosen);
  c_.outlet->setEnabled(!chosen);
}

void TSellerChain::LoadBranches() {
  if (c_.branch == nullptr) return;
  NVPropertyVector rows;
  services_.QueryBranches(rows);
  // The fill is blocked, so BranchChange does not run and the outlet box stays empty until the
  // user picks a branch.
  const QSignalBlocker quiet(c_.branch);
  c_.branch->InitEx(rows, "MNUCOD", "MNUNAM");
}

void TSellerChain::BranchChange() {
  if (c_.outlet->count() > 0) c_.outlet->Clear();
  NVString branch = c_.branch->GetKey();
  const auto first = branch.find_first_not_of(' ');
  // Surrounding blanks are trimmed, e.g. "  0123 " becomes "0123"; a key of only blanks becomes
  // empty and no outlet query is sent.
  branch = first == NVString::npos ? NVString() : branch.substr(first, branch.find_last_not_of(' ') - first + 1);
  if (branch.empty()) return;
  NVPropertyVector rows;
  // On a failed query the outlet box stays as cleared above.
  if (services_.QueryOutlets(branch, rows)) c_.outlet->InitEx(rows, "MNUCOD", "MNUNAM");
}
