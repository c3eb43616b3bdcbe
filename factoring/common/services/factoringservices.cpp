#include "factoring/common/services/factoringservices.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "comm/channel/exchangefailure.h"
#include "comm/channel/sdkcall.h"
#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/servertime.h"
#include "factoring/common/services/tamount.h"
#include "formats/nvrecordbuilder.h"
#include "formats/texception.h"
#include "params/tsysproperty.h"

namespace factoring {
namespace {

enum class OnFailure { Show, Raise };

struct ServiceDef {
  const char* code;
  const char* inSection;
  const char* outSection;
  bool standard;  // apply the standard display post-processing
  OnFailure failure;
};

// Sends `input` as the only record of the service's input section and copies its answer
// section; handled failures are shown and answered false with `rows` empty.
bool Run(TFactoringHost& host, const ServiceDef& def, const NVProperty& input, NVPropertyVector& rows) {
  rows.clear();
  try {
    NVIniPlus request;
    request[def.inSection].push_back(input);
    NVIniPlus answer;
    host.Exchange(def.code, request, answer);
    auto it = answer.find(def.outSection);
    if (it != answer.end()) rows = std::move(it->second);
  } catch (const TException& e) {
    rows.clear();
    // A query the user stopped is no failure to report: the window says so itself.
    if (def.failure == OnFailure::Raise || e.Message() == kSdkCancelled) throw;
    host.ShowError(e.Message());
    return false;
  }
  if (def.standard) PostProcess(rows, host.Props());
  return true;
}

// The code tables of SYS:PROP:NEWHOSTPARAM that one pass of post-processing needs, each read
// from the store once. A table the store cannot give is empty, so its codes show no text.
class CodeTables {
 public:
  explicit CodeTables(TSysProperty& props) : props_(props) {}

  NVString Text(const NVString& table, std::string_view code) {
    if (code.empty()) return NVString();
    std::string_view text;
    return Table(table).Lookup(code, text) ? NVString(text) : NVString();
  }

  NVString Code(const NVString& table, const NVString& text) {
    for (const auto& [code, entry] : Table(table))
      if (entry == text) return code;
    return NVString();
  }

 private:
  const NVProperty& Table(const NVString& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    NVProperty entries;
    try {
      props_.GetNewHostParam(name, entries);
    } catch (const TException&) {
      entries.clear();
    }
    return cache_.emplace(name, std::move(entries)).first->second;
  }

  TSysProperty& props_;
  std::map<NVString, NVProperty, std::less<>> cache_;
};

// The display field each host field of the three classes gets. Every such name has six letters.
struct FieldRole {
  enum Kind { None, Amount, Rate, Coded } kind = None;
  const NVString* table = nullptr;    // Coded: its host parameter table
  const NVString* display = nullptr;  // "C_" + the field's name
  std::size_t slot = 0;               // the field's place in the table, for remembering texts
};

// The classed fields by name, looked up once for every six-letter field of every record of an
// answer: an open-addressing table over the name's six bytes packed into one integer, so that a
// lookup is a multiplication and a compare or two instead of hashing a string.
class FieldRoleTable {
 public:
  static constexpr std::size_t kSlots = 256;  // a few times the sixty-odd classed names

  FieldRoleTable() {
    for (const auto& field : displayformat::AmountFields()) Add(field, FieldRole::Amount, nullptr);
    for (const auto& field : displayformat::RateFields()) Add(field, FieldRole::Rate, nullptr);
    for (const auto& [field, table] : displayformat::CodedFields()) Add(field, FieldRole::Coded, &table);
  }

  // The role of a six-letter name; None for any other.
  FieldRole Find(std::string_view name) const {
    if (name.size() != 6) return {};
    const std::uint64_t key = Pack(name);
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot].key == key) return slots_[slot].role;
      if (slots_[slot].key == kEmpty) return {};
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = 0;  // no packed name is 0: names are not empty

  struct Entry {
    std::uint64_t key = kEmpty;
    FieldRole role;
    NVString display;
  };

  static std::uint64_t Pack(std::string_view name) {
    std::uint32_t head = 0;
    std::uint16_t tail = 0;
    std::memcpy(&head, name.data(), 4);
    std::memcpy(&tail, name.data() + 4, 2);
    return (static_cast<std::uint64_t>(tail) << 32) | head;
  }
  static std::size_t Slot(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 56) & (kSlots - 1);
  }
  // The first role given for a name stays, as the first match did in the field lists.
  void Add(std::string_view name, FieldRole::Kind kind, const NVString* table) {
    if (name.size() != 6) return;
    const std::uint64_t key = Pack(name);
    std::size_t slot = Slot(key);
    for (; slots_[slot].key != kEmpty; slot = (slot + 1) & (kSlots - 1))
      if (slots_[slot].key == key) return;
    Entry& entry = slots_[slot];
    entry.key = key;
    entry.display = "C_" + NVString(name);
    entry.role = {kind, table, &entry.display, slot};
  }

  std::array<Entry, kSlots> slots_{};
};

const FieldRoleTable& FieldRoles() {
  static const FieldRoleTable roles;
  return roles;
}

// The display text each classed field last got in one pass, by the field's slot. Consecutive
// records of an answer mostly repeat their codes and rates, so a code is looked up in its table,
// and a rate formatted, once for each run of the same value rather than once a record.
class RememberedTexts {
 public:
  template <class Make>
  const NVString& Text(const FieldRole& role, std::string_view value, int decimals, Make&& make) {
    if (last_.empty()) last_.resize(FieldRoleTable::kSlots);
    Remembered& last = last_[role.slot];
    if (!last.valid || last.decimals != decimals || last.value != value) {
      last.text = make();
      last.value.assign(value);
      last.decimals = decimals;
      last.valid = true;
    }
    return last.text;
  }

 private:
  struct Remembered {
    NVString value;
    NVString text;
    int decimals = 0;
    bool valid = false;
  };
  std::vector<Remembered> last_;
};

// The display fields of one record in name order, each "C_" + its amount, rate or coded field.
// One pass over the record: answers carry a few of the sixty-odd classed fields, so looking each
// field up beats looking every classed name up in the record.
using DisplayFields = std::vector<std::pair<NVString, NVString>>;

// The rank of `name` among the currency fields that decide a record's decimals (first wins), or
// -1 when it is none of them.
int CurrencyRank(std::string_view name) {
  if (!name.ends_with("CCY")) return -1;
  const auto& fields = displayformat::CurrencyFields();
  for (size_t rank = 0; rank < fields.size(); ++rank)
    if (fields[rank] == name) return static_cast<int>(rank);
  return -1;
}

void CollectDisplayFields(const NVProperty& record, CodeTables& tables, RememberedTexts& remembered,
                          DisplayFields& displays) {
  displays.clear();
  int currencyRank = std::numeric_limits<int>::max();
  std::string_view currency;
  bool hasAmounts = false;
  const auto& roles = FieldRoles();
  record.ForEachField([&](std::string_view name, std::string_view value) {
    if (const int rank = CurrencyRank(name); rank >= 0 && rank < currencyRank && !value.empty()) {
      currencyRank = rank;
      currency = value;
    }
    const FieldRole role = roles.Find(name);
    switch (role.kind) {
      case FieldRole::None:
        return;
      case FieldRole::Amount:
        // Formatted after the walk: the currency that gives its decimals may come later in name
        // order. Until then the display holds the plain amount.
        displays.emplace_back(*role.display, NVString(value));
        hasAmounts = true;
        return;
      case FieldRole::Rate:
        displays.emplace_back(*role.display,
                              remembered.Text(role, value, 0, [&] { return displayformat::Rate(value); }));
        return;
      case FieldRole::Coded:
        displays.emplace_back(*role.display,
                              remembered.Text(role, value, 0, [&] { return tables.Text(*role.table, value); }));
        return;
    }
  });
  if (!hasAmounts) return;
  const int decimals = displayformat::CurrencyDecimals(currency);
  for (auto& [display, text] : displays)
    if (roles.Find(std::string_view(display).substr(2)).kind == FieldRole::Amount)
      text = displayformat::Amount(text, decimals);
}

void AddDisplayFields(NVProperty& record, CodeTables& tables) {
  DisplayFields displays;
  RememberedTexts remembered;
  CollectDisplayFields(record, tables, remembered, displays);
  for (auto& [name, text] : displays) record.insert_or_assign(std::move(name), std::move(text));
}

// The request status text, followed by the return flag's text in brackets when there is one.
// Both come from the codes, so a record processed twice reads the same.
NVString RequestStatusText(const NVProperty& record, CodeTables& tables) {
  NVString status = tables.Text("NCREQSTA", FieldView(record, "REQSTA"));
  NVString returnFlag = tables.Text("NCRTNFLG", FieldView(record, "RTNFLG"));
  return returnFlag.empty() ? status : status + "(" + returnFlag + ")";
}

// C_RTNFLG becomes the combined request status.
void CombineRequestStatus(NVProperty& record, CodeTables& tables) {
  record["C_RTNFLG"] = RequestStatusText(record, tables);
}

// Sets `name` among the sorted display fields, replacing a field of that name.
void SetDisplayField(DisplayFields& displays, NVString name, NVString text) {
  auto at = std::lower_bound(displays.begin(), displays.end(), name,
                             [](const auto& field, const NVString& key) { return field.first < key; });
  if (at != displays.end() && at->first == name)
    at->second = std::move(text);
  else
    displays.emplace(at, std::move(name), std::move(text));
}

// A record read from an answer with its display fields, built compact by `out`: the record's
// own fields and the display fields merged in name order, a display field taking the place of a
// field of the same name. So a long answer stays as compact after the post-processing as the
// reader made it, instead of every record turning into a map of strings.
NVProperty WithDisplayFields(const NVProperty& record, const DisplayFields& displays, NVRecordBuilder& out) {
  size_t next = 0;
  record.ForEachField([&](std::string_view name, std::string_view value) {
    for (; next < displays.size() && std::string_view(displays[next].first) < name; ++next)
      out.AddField(displays[next].first, displays[next].second);
    if (next < displays.size() && displays[next].first == name) return;
    out.AddField(name, value);
  });
  for (; next < displays.size(); ++next) out.AddField(displays[next].first, displays[next].second);
  return out.TakeRecord();
}

// About how many bytes `rows` take with their display fields, judged by one record.
size_t EstimatedBytes(const NVPropertyVector& rows, const NVProperty& sample, const DisplayFields& displays) {
  size_t bytes = 0;
  sample.ForEachField([&](std::string_view name, std::string_view value) { bytes += name.size() + value.size(); });
  for (const auto& [name, text] : displays) bytes += name.size() + text.size();
  return bytes * rows.size();
}

// The bank marks an associated limit without an approved amount with CLBAMT -1.
void BlankUnsetLimits(NVPropertyVector& rows) {
  for (auto& record : rows) {
    auto amount = TAmount::Parse(FieldView(record, "CLBAMT"));
    if (amount && *amount == TAmount::FromUnits(-TAmount::kUnit)) {
      record["C_CLBAMT"].clear();
      record["C_OTCAMT"].clear();
    }
  }
}

// The account display text: number, currency name, branch name.
NVString AccountText(const NVProperty& account, TSysProperty& props, CodeTables& tables) {
  NVString text = FieldOf(account, "ACCNBR");
  NVString currency = FieldOf(account, "CCYNBR");
  NVString currencyName;
  try {
    currencyName = props.GetC_CcyNbr(currency);
  } catch (const TException&) {
    currencyName = currency;
  }
  if (!currencyName.empty()) text += " " + currencyName;
  NVString branch = tables.Text("NCBBKNBR", FieldOf(account, "BBKNBR"));
  if (!branch.empty()) text += " " + branch;
  return text;
}

}  // namespace

bool TFactoringServices::QueryFactoringList(const NVProperty& input, NVPropertyVector& rows) {
  if (!Run(host_, {"NTQRYFCT", "NTQRYFCTX", "NTQRYFCTZ", true, OnFailure::Show}, input, rows)) return false;
  BlankUnsetLimits(rows);
  return true;
}

bool TFactoringServices::QueryLimitList1(const NVProperty& input, NVPropertyVector& rows) {
  if (!Run(host_, {"NTCONLT1", "NTCONLSTX", "NTCONLT1Z", true, OnFailure::Show}, input, rows)) return false;
  CodeTables tables(Props());
  for (auto& record : rows)
    if (record.contains("PFDFLG")) record["C_PFDFLG"] = tables.Text("NCPDFFLG", record["PFDFLG"]);
  return true;
}

bool TFactoringServices::QueryLimitList2(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTCONLT2", "NTCONLSTX", "NTCONLT2Z", false, OnFailure::Show}, input, rows);
}

bool TFactoringServices::QueryInvoiceList(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTIVCLST", "NTIVCLSTX", "NTIVCLSTZ", false, OnFailure::Show}, input, rows);
}

bool TFactoringServices::QueryBusinessControl(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTFCTCTL", "NTBUSMODY", "NTOPRFCTZ", false, OnFailure::Show}, input, rows);
}

bool TFactoringServices::QueryFactorAccounts(const NVString& busMod, NVPropertyVector& rows) {
  return QueryBusinessControl({{"BUSCOD", kBusinessCode}, {"BUSMOD", busMod}}, rows);
}

bool TFactoringServices::QueryCustomerAccounts(const NVProperty& input, NVPropertyVector& rows) {
  if (!Run(host_, {"NTCUSACC", "NTCUSACCX1", "NTCUSACCZ1", false, OnFailure::Show}, input, rows)) return false;
  TSysProperty& props = Props();
  CodeTables tables(props);
  for (auto& record : rows) record["ACCOUNT"] = AccountText(record, props, tables);
  return true;
}

bool TFactoringServices::QueryBranches(NVPropertyVector& rows) {
  return Run(host_, {"NTDPTNBR", "NTMNUDSPX", "NTMNUDSPZ", false, OnFailure::Show}, {{"TABNAM", "SYBBKNBR"}}, rows);
}

bool TFactoringServices::QueryOutlets(const NVString& branch, NVPropertyVector& rows) {
  return Run(host_, {"NTDPTNBR", "NTMNUDSPX", "NTMNUDSPZ", false, OnFailure::Show},
             {{"TABNAM", "SYDPTNBR"}, {"BBKNBR", branch}}, rows);
}

bool TFactoringServices::QuerySellerAccounts(const NVString& bbkNbr, NVPropertyVector& rows) {
  NVProperty input{{"CLTNBR", FieldOf(host_.CorpRecord(), "CLTNBR")}, {"BBKNBR", bbkNbr}, {"ACCTYP", "F"}};
  return QueryCustomerAccounts(input, rows);
}

bool TFactoringServices::QueryPendingBusiness(const std::string& code, const NVProperty& input,
                                              NVPropertyVector& rows) {
  if (!Run(host_, {code.c_str(), "NTFCTQRYY", "NTFCTQRYZ", false, OnFailure::Show}, input, rows)) return false;
  NVPropertyVector permissions = host_.Permissions();
  for (auto& record : rows) {
    NVString busCod = FieldOf(record, "BUSCOD");
    NVString busMod = FieldOf(record, "BUSMOD");
    for (const auto& permission : permissions) {
      if (FieldOf(permission, "BUSCOD") != busCod || FieldOf(permission, "BUSMOD") != busMod) continue;
      NVString modals = FieldOf(permission, "MODALS");
      if (!modals.empty()) record["C_BUSMOD"] = modals;
      break;
    }
  }
  return true;
}

bool TFactoringServices::QueryExportInvoices(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryExportReceipts(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryExportDiscounts(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTOUPDST", "NTFTSQRYX", "NTOUPDSTZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryExportDisputes(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTOUPAGU", "NTFTSQRYX", "NTOUPAGUZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryFinancing(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTFNCINF", "NTFTSQRYX", "NTFNCINFZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryImportInvoices(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTIVCIFB", "NTFTBQRYX", "NTIVCIFBZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryImportPayments(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTPAYINF", "NTFTBQRYX", "NTPAYINFZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryImportDiscounts(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTIMPDST", "NTFTBQRYX", "NTIMPDSTZ", true, OnFailure::Raise}, input, rows);
}
bool TFactoringServices::QueryImportDisputes(const NVProperty& input, NVPropertyVector& rows) {
  return Run(host_, {"NTIMPAGU", "NTFTBQRYX", "NTIMPAGUZ", true, OnFailure::Raise}, input, rows);
}

bool TFactoringServices::Submit(const std::string& code, const std::string& headerSection, const NVProperty& header,
                                const std::string& rowSection, const NVPropertyVector& rowList,
                                NVPropertyVector& result) {
  result.clear();
  NVIniPlus request;
  request[headerSection].push_back(header);
  if (!rowSection.empty()) request[rowSection] = rowList;
  NVIniPlus answer;
  host_.Exchange(code, request, answer);
  auto it = answer.find("NTRTNFCTZ");
  if (it != answer.end()) result = it->second;
  return true;
}

TReferenceSnapshot TFactoringServices::SnapshotReference(TApplication application, const NVString& yurRef) {
  TReferenceSnapshot snapshot;
  snapshot.yurRef = yurRef;
  if (yurRef.empty()) return snapshot;
  try {
    for (const auto& business : FindBusinessesByReference(application, yurRef))
      snapshot.reqNbrs.insert(FieldOf(business, "REQNBR"));
    snapshot.known = true;
  } catch (const TException&) {
    snapshot.reqNbrs.clear();  // unknown: the submission goes ahead all the same
  }
  return snapshot;
}

TSubmitOutcome TFactoringServices::SubmitApplication(TApplication application, const NVProperty& header,
                                                     const NVPropertyVector& rows, const TReferenceSnapshot* earlier) {
  const TApplicationDef& def = ApplicationDef(application);
  TSubmitOutcome outcome;
  outcome.before = earlier != nullptr ? *earlier : SnapshotReference(application, FieldOf(header, "YURREF"));
  try {
    NVPropertyVector result;
    Submit(def.code, def.headerSection, header, def.rowSection, rows, result);
    if (!result.empty()) outcome.reqNbr = FieldOf(result.front(), "REQNBR");
    return outcome;
  } catch (const TException& e) {
    switch (DeliveryOf(e)) {
      case TDelivery::NotSent:
        outcome.kind = TSubmitOutcome::Kind::NotSent;
        outcome.reason = e.Message();
        return outcome;
      case TDelivery::Refused: {
        // A duplicate of the form's earlier sending, whose answer was lost: that one is booked.
        if (earlier == nullptr || !IsDuplicateReference(e.Message())) throw;
        const TSubmissionLookup found = LookUpSubmission(application, outcome.before);
        if (found.kind != TSubmissionLookup::Kind::Found) throw;
        outcome.kind = TSubmitOutcome::Kind::AlreadyReceived;
        outcome.reqNbr = found.reqNbr;
        return outcome;
      }
      case TDelivery::Unknown:
        break;
    }
  }
  // The request left and no usable answer came: the bank may hold it now, later, or never.
  const TSubmissionLookup found = LookUpSubmission(application, outcome.before);
  outcome.kind = found.kind == TSubmissionLookup::Kind::Found ? TSubmitOutcome::Kind::LostButBooked
                                                              : TSubmitOutcome::Kind::LostUnknown;
  outcome.reqNbr = found.reqNbr;
  outcome.reason = found.reason;
  return outcome;
}

TSubmissionLookup TFactoringServices::LookUpSubmission(TApplication application, const TReferenceSnapshot& before) {
  TSubmissionLookup lookup;
  if (before.yurRef.empty()) {
    lookup.kind = TSubmissionLookup::Kind::Failed;
    return lookup;
  }
  try {
    for (auto& business : FindBusinessesByReference(application, before.yurRef)) {
      NVString reqNbr = FieldOf(business, "REQNBR");
      if (before.known && before.reqNbrs.contains(reqNbr)) continue;
      lookup.kind = TSubmissionLookup::Kind::Found;
      lookup.reqNbr = std::move(reqNbr);
      lookup.business = std::move(business);
      PostProcessRecord(lookup.business, Props());
      return lookup;
    }
  } catch (const TException& e) {
    lookup.kind = TSubmissionLookup::Kind::Failed;
    lookup.reason = e.Message();
  }
  return lookup;
}

NVPropertyVector TFactoringServices::FindBusinessesByReference(TApplication application, const NVString& yurRef) {
  const TApplicationDef& def = ApplicationDef(application);
  // Without AUTSTR and RTNSTR the bank filters on no state: the business is found in any state.
  NVProperty input{{"BUSCOD", kBusinessCode}, {"FCTTAG", def.fctTag}, {"ENTTYP", def.entTyp}, {"YURREF", yurRef}};
  NVPropertyVector rows;
  Run(host_, {"NTFCTQRY", "NTFCTQRYY", "NTFCTQRYZ", false, OnFailure::Raise}, input, rows);
  NVPropertyVector found;
  for (auto& row : rows)
    if (FieldOf(row, "YURREF") == yurRef) found.push_back(std::move(row));
  return found;
}

NVPropertyVector TFactoringServices::LookUpDecisions(const NVPropertyVector& decisions) {
  NVPropertyVector found;
  for (const auto& decision : decisions) {
    const NVString reqNbr = FieldOf(decision, "REQNBR");
    NVProperty state{{"REQNBR", reqNbr}};
    try {
      NVIniPlus request;
      request["NTFCTINFX"].push_back({{"REQNBR", reqNbr}});
      NVIniPlus answer;
      host_.Exchange("NTFCTINF", request, answer);
      // The business comes in the section of its type, NTFCTIF1Z to NTFCTIF7Z.
      for (const auto& [section, records] : answer) {
        if (!section.starts_with("NTFCTIF") || !section.ends_with("Z")) continue;
        for (const auto& record : records) {
          if (FieldOf(record, "REQNBR") != reqNbr) continue;
          for (const char* field : {"REQSTA", "RTNFLG", "YURREF", "ENTTYP"}) state[field] = FieldOf(record, field);
        }
      }
    } catch (const TException& e) {
      // The bank's refusal for this business (it does not know it) is its answer; a failure to
      // reach the bank leaves every state unknown.
      if (DeliveryOf(e) != TDelivery::Refused) throw;
      state["ERRTXT"] = e.Message();
    }
    found.push_back(std::move(state));
  }
  PostProcess(found, Props());
  return found;
}

bool TFactoringServices::Decide(const NVPropertyVector& decisions, NVPropertyVector& result) {
  result.clear();
  NVIniPlus request;
  request["NTGRTREQX"] = decisions;
  NVIniPlus answer;
  host_.Exchange("NTFCTGRT", request, answer);
  auto it = answer.find("NTRTNFCTZ");
  if (it != answer.end()) result = std::move(it->second);
  // The answer names the state after the decision REQSTS; the status display reads REQSTA.
  for (auto& record : result) record["REQSTA"] = FieldOf(record, "REQSTS");
  PostProcess(result, Props());
  return true;
}

NVPropertyVector TFactoringServices::BusinessModes() {
  NVPropertyVector modes;
  for (const auto& permission : host_.Permissions()) {
    if (FieldOf(permission, "BUSCOD") != kBusinessCode) continue;
    NVString step = FieldOf(permission, "OPRSTP");
    if (step != "BUSAUT" && step != "BUSOPR") continue;
    NVString modals = FieldOf(permission, "MODALS");
    bool known = false;
    for (const auto& mode : modes) known = known || FieldOf(mode, "MODALS") == modals;
    if (!known) modes.push_back(permission);
  }
  return modes;
}

NVString TFactoringServices::ModeText(const NVString& busMod) {
  for (const auto& permission : host_.Permissions())
    if (FieldOf(permission, "BUSCOD") == kBusinessCode && FieldOf(permission, "BUSMOD") == busMod)
      return FieldOf(permission, "MODALS");
  return NVString();
}

NVString TFactoringServices::ModeCode(const NVString& modals) {
  for (const auto& permission : host_.Permissions())
    if (FieldOf(permission, "BUSCOD") == kBusinessCode && FieldOf(permission, "MODALS") == modals)
      return FieldOf(permission, "BUSMOD");
  return NVString();
}

std::string TFactoringServices::ServerTimeStamp() {
  return factoring::ServerTimeStamp(std::time(nullptr), host_.ServerTimeDifference());
}

std::string TFactoringServices::ServerDate() { return ServerTimeStamp().substr(0, 8); }

NVProperty TFactoringServices::CodeTable(const NVString& name) {
  NVProperty table;
  try {
    Props().GetNewHostParam(name, table);
  } catch (const TException&) {
    table.clear();
  }
  return table;
}

void TFactoringServices::CurrencyList(NVProperty& table) { factoring::CurrencyList(table, Props()); }

void PostProcessRecord(NVProperty& record, TSysProperty& props) {
  CodeTables tables(props);
  AddDisplayFields(record, tables);
  CombineRequestStatus(record, tables);
}

void PostProcess(NVPropertyVector& rows, TSysProperty& props) {
  CodeTables tables(props);
  RememberedTexts remembered;
  DisplayFields displays;
  std::optional<NVRecordBuilder> builder;
  for (auto& record : rows) {
    // A record built field by field stays a map, as its owner may hold references into it.
    if (!record.IsCompact()) {
      AddDisplayFields(record, tables);
      CombineRequestStatus(record, tables);
      continue;
    }
    CollectDisplayFields(record, tables, remembered, displays);
    SetDisplayField(displays, "C_RTNFLG", RequestStatusText(record, tables));
    if (!builder) builder.emplace(EstimatedBytes(rows, record, displays));
    record = WithDisplayFields(record, displays, *builder);
  }
}

namespace {

void Normalise(NVProperty& record, CodeTables& tables) {
  for (const auto& field : displayformat::AmountFields()) {
    NVString display = FieldOf(record, "C_" + field);
    if (!display.empty()) record[field] = displayformat::PlainAmount(display);
  }
  for (const auto& [field, table] : displayformat::CodedFields()) {
    NVString display = FieldOf(record, "C_" + field);
    if (display.empty()) continue;
    NVString code = displayformat::CodeOfDisplay(display);
    if (code.empty()) code = tables.Code(table, display);
    if (!code.empty()) record[field] = code;
  }
  AddDisplayFields(record, tables);
}

}  // namespace

void NormaliseRecord(NVProperty& record, TSysProperty& props) {
  CodeTables tables(props);
  Normalise(record, tables);
}

void NormaliseRows(NVPropertyVector& rows, TSysProperty& props) {
  CodeTables tables(props);
  for (auto& record : rows) Normalise(record, tables);
}

NVString AccountText(const NVProperty& account, TSysProperty& props) {
  CodeTables tables(props);
  return AccountText(account, props, tables);
}

bool CheckYenAmount(const std::string& currency, const std::string& amount) {
  if (currency != "JPY" && currency != "65") return true;
  auto value = TAmount::Parse(amount);
  if (value) return !value->HasFraction();
  std::size_t dot = amount.find('.');
  if (dot == std::string::npos) return true;
  return amount.find_first_not_of('0', dot + 1) == std::string::npos;
}

void CurrencyList(NVProperty& table, TSysProperty& props) {
  static const char* const kOffered[] = {"10", "21", "29", "32", "35", "39", "43", "65"};
  table.clear();
  for (const auto& record : props.GetLC("CURRENCY")) {
    NVString number = FieldOf(record, "CCYNBR");
    for (const char* offered : kOffered)
      if (number == offered) table[FieldOf(record, "CCYDGTCOD")] = number;
  }
}

}  // namespace factoring
