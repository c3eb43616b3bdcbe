#include <ctime>
#include <thread>

#include "engineimpl.h"
#include "gbk.h"
#include "hostparams.h"
#include "kdf.h"

namespace bankhost {
namespace {

constexpr size_t kMaxRequest = 4 * 1024 * 1024;
constexpr size_t kMaxValue = 1024;
constexpr size_t kMaxRecords = 2000;

std::string Stamp(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

void ContainsFn(sqlite3_context* context, int, sqlite3_value** values) {
  auto text = static_cast<const char*>(sqlite3_value_blob(values[0]));
  auto part = static_cast<const char*>(sqlite3_value_blob(values[1]));
  std::string_view t(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(values[0])));
  std::string_view p(part ? part : "", static_cast<size_t>(sqlite3_value_bytes(values[1])));
  sqlite3_result_int(context, GbkContains(t, p) ? 1 : 0);
}

// Every value of the request must be GBK and of sane length; names are checked alike.
void CheckValues(const RecordSet& request) {
  for (const auto& [section, records] : request.Sections()) {
    if (records.size() > kMaxRecords) Refuse("NTER003", "记录过多:", section);
    for (const Record& record : records) {
      for (const auto& [name, value] : record) {
        if (!IsGbk(name) || !IsGbk(value)) Refuse("NTER003", "包含非法字符:", name);
        if (value.size() > kMaxValue) Refuse("NTER003", "字段过长:", name);
      }
    }
  }
}

}  // namespace

[[noreturn]] void Refuse(const char* code, const char* utf8, const std::string& detail) {
  throw BankError(code, Gbk(utf8) + detail);
}

std::string Now14() { return Stamp("%Y%m%d%H%M%S"); }
std::string Today() { return Stamp("%Y%m%d"); }

std::string AddDays(const std::string& date, int days) {
  std::tm day{};
  day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  day.tm_mday = std::stoi(date.substr(6, 2)) + days;
  day.tm_hour = 12;
  timegm(&day);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d", &day);
  return buffer;
}

std::string AddYears(const std::string& date, int years) {
  std::string next = std::to_string(std::stoi(date.substr(0, 4)) + years) + date.substr(4);
  // 29 February of a leap year becomes 28 February.
  return next.substr(4) == "0229" ? next.substr(0, 4) + "0228" : next;
}

std::unique_ptr<Engine> Engine::Open(const EngineOptions& options) {
  return std::make_unique<EngineImpl>(options);
}

std::vector<JournalEntry> Engine::ReadJournal(const std::string& dbPath, int limit) {
  Db db(dbPath, true);
  Stmt stmt = db.Prepare(
      "SELECT id, at, code, usrnam, ok, request, answer FROM journal ORDER BY id DESC LIMIT ?1");
  stmt.Bind(1, limit);
  std::vector<JournalEntry> entries;
  while (stmt.Step()) {
    entries.push_back({stmt.Int(0), stmt.Text(1), stmt.Text(2), stmt.Text(3), stmt.Int(4) != 0, stmt.Text(5),
                       stmt.Text(6)});
  }
  return {entries.rbegin(), entries.rend()};
}

namespace {
// Detail queries filtered by currency keep their (dat, id) order from this index; the plain
// query index would read every row of the account to test its currency.
constexpr const char* kDetailsCcyIndex =
    "CREATE INDEX IF NOT EXISTS details_ccy ON details(kind, cltnbr, fctval, ccy, dat);";
}  // namespace

EngineImpl::EngineImpl(const EngineOptions& options) : options_(options), db_(options.dbPath) {
  if (options_.pageSize < 1) options_.pageSize = 1;
  if (options_.kdfIterations < 1) options_.kdfIterations = 1;
  db_.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  sqlite3_create_function(db_.Handle(), "gbk_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ContainsFn,
                          nullptr, nullptr);
  Stmt exists = db_.Prepare("SELECT count(*) FROM sqlite_master WHERE name='meta'");
  exists.Step();
  bool fresh = exists.Int(0) == 0;
  if (!fresh) {
    // Stores made before the currency index get it now.
    db_.Exec(kDetailsCcyIndex);
    return;
  }
  // Schema and seed commit together: a store killed while seeding is seeded again next time.
  Transaction transaction(db_);
  CreateSchema();
  if (options_.seed == "demo" || options_.seed == "large") SeedDemo();
  if (options_.seed == "large") SeedLarge(100000);
  transaction.Commit();
}

void EngineImpl::CreateSchema() {
  db_.Exec(R"SQL(
    CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);
    CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
    CREATE TABLE corp(cltnbr TEXT PRIMARY KEY, info TEXT NOT NULL, props TEXT NOT NULL);
    CREATE TABLE users(usrnam TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, salt TEXT NOT NULL, hash TEXT NOT NULL,
                       iter INTEGER NOT NULL, lifetime INTEGER NOT NULL, info TEXT NOT NULL);
    CREATE TABLE perms(usrnam TEXT NOT NULL, seq INTEGER NOT NULL, busmod TEXT NOT NULL, modals TEXT NOT NULL,
                       opr INTEGER NOT NULL, aut INTEGER NOT NULL);
    CREATE TABLE fctacc(cltnbr TEXT NOT NULL, busmod TEXT NOT NULL, fctval TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE cusacc(cltnbr TEXT NOT NULL, bbknbr TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE depts(parent TEXT NOT NULL, mnucod TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE contracts(connum TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, side TEXT NOT NULL, fctval TEXT NOT NULL,
                           rec TEXT NOT NULL);
    CREATE TABLE details(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, cltnbr TEXT NOT NULL, fctval TEXT NOT NULL,
                         connum TEXT NOT NULL, ivcnbr TEXT NOT NULL, ccy TEXT NOT NULL, dat TEXT NOT NULL,
                         cpname TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX details_query ON details(kind, cltnbr, fctval, dat);
    CREATE INDEX details_invoice ON details(connum, ivcnbr);
    CREATE TABLE business(reqnbr TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, side TEXT NOT NULL, enttyp TEXT NOT NULL,
                          busmod TEXT NOT NULL, oprusr TEXT NOT NULL, trsdat TEXT NOT NULL, reqsta TEXT NOT NULL,
                          rtnflg TEXT NOT NULL, yurref TEXT NOT NULL, connum TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX business_query ON business(cltnbr, trsdat);
    CREATE TABLE busrows(reqnbr TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX busrows_req ON busrows(reqnbr, seq);
    CREATE TABLE flow(reqnbr TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX flow_req ON flow(reqnbr, seq);
    CREATE TABLE notices(trxnbr TEXT NOT NULL, code TEXT NOT NULL, cltnbr TEXT NOT NULL, rec TEXT NOT NULL,
                         PRIMARY KEY(trxnbr, code));
    CREATE TABLE notlines(trxnbr TEXT NOT NULL, code TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE journal(id INTEGER PRIMARY KEY, at TEXT NOT NULL, code TEXT NOT NULL, usrnam TEXT NOT NULL,
                         ok INTEGER NOT NULL, request TEXT NOT NULL, answer TEXT NOT NULL);
    INSERT INTO meta VALUES('schema', '1');
  )SQL");
  db_.Exec(kDetailsCcyIndex);
}

void EngineImpl::CreateUser(const std::string& name, const std::string& cltnbr, const std::string& info,
                            int lifetime) {
  std::string salt = RandomHex(16);
  Stmt stmt = db_.Prepare("INSERT INTO users VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  stmt.Bind(1, name).Bind(2, cltnbr).Bind(3, salt);
  stmt.Bind(4, HashPassword(options_.seedPassword, salt, options_.kdfIterations));
  stmt.Bind(5, options_.kdfIterations).Bind(6, lifetime).Bind(7, info);
  stmt.Run();
}

std::string EngineImpl::NextNumber(const std::string& counter, const std::string& prefix) {
  db_.Prepare("INSERT OR IGNORE INTO counters VALUES(?1, 0)").Bind(1, counter).Run();
  db_.Prepare("UPDATE counters SET value = value + 1 WHERE name = ?1").Bind(1, counter).Run();
  Stmt stmt = db_.Prepare("SELECT value FROM counters WHERE name = ?1");
  stmt.Bind(1, counter).Step();
  std::string digits = std::to_string(stmt.Int(0));
  return prefix + std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

Result EngineImpl::Login(std::string_view user, std::string_view password) {
  std::lock_guard lock(mutex_);
  std::string name(user);
  std::string request = "USRNAM=" + name;
  bool truncate = false;
  if (auto fault = TakeFault("LOGIN")) {
    truncate = fault->kind == FaultKind::Truncated;
    if (fault->kind != FaultKind::Delay && !truncate) return Faulted(*fault, "", "LOGIN", request);
    std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
  }
  try {
    if (!IsGbk(user) || user.size() > 64 || password.size() > 256) Refuse("FSSC001", "用户名或密码错误");
    Stmt stmt = db_.Prepare("SELECT cltnbr, salt, hash, iter, lifetime, info FROM users WHERE usrnam = ?1");
    stmt.Bind(1, name);
    if (!stmt.Step()) {
      // Spend the same work as for a real user, so that the answer time does not tell names apart.
      HashPassword(password, "0000000000000000", options_.kdfIterations);
      Refuse("FSSC001", "用户名或密码错误");
    }
    if (!SameSecret(HashPassword(password, stmt.Text(1), static_cast<int>(stmt.Int(3))), stmt.Text(2))) {
      Refuse("FSSC001", "用户名或密码错误");
    }
    Caller caller{name, stmt.Text(0)};
    int lifetime = static_cast<int>(stmt.Int(4));
    if (lifetime < 0) lifetime = options_.sessionSeconds;
    Record info = RecordSet::ParseLine(stmt.Text(5));

    RecordSet answer;
    std::string token = RandomHex(32);
    info["SESSID"] = token;
    info["USRNAM"] = name;
    info["SVRTIM"] = Now14();
    info["SESTMO"] = std::to_string(lifetime);
    answer.Add("NVLOGINZ", info);

    Stmt perms = db_.Prepare(
        "SELECT busmod, modals, opr, aut FROM perms WHERE usrnam = ?1 ORDER BY seq");
    perms.Bind(1, name);
    while (perms.Step()) {
      bool opr = perms.Int(2) != 0;
      bool aut = perms.Int(3) != 0;
      Record base{{"BUSCOD", "N33010"}, {"BUSMOD", perms.Text(0)}, {"MODALS", perms.Text(1)},
                  {"BUSOPR", opr ? "Y" : "N"}, {"BUSAUT", aut ? "Y" : "N"}};
      if (opr) {
        base["OPRSTP"] = "BUSOPR";
        answer.Add("VPAUTY", base);
      }
      if (aut) {
        base["OPRSTP"] = "BUSAUT";
        answer.Add("VPAUTY", base);
      }
    }
    Stmt corp = db_.Prepare("SELECT info, props FROM corp WHERE cltnbr = ?1");
    corp.Bind(1, caller.cltnbr);
    if (corp.Step()) {
      answer.Add("CORPINFO", RecordSet::ParseLine(corp.Text(0)));
      answer.Add("PROPCORPS", RecordSet::ParseLine(corp.Text(1)));
    }
    answer.Add("NEWHOSTPARAM", Record{{"TABTXT", HostParamText()}});

    auto now = std::chrono::steady_clock::now();
    // Sessions nobody ended are dropped once expired, so that the table does not grow for ever.
    std::erase_if(sessions_, [now](const auto& entry) { return entry.second.expires <= now; });
    sessions_[token] = {caller, now + std::chrono::seconds(lifetime), lifetime};
    std::string text = answer.ToText();
    info.erase("SESSID");
    Journalise("LOGIN", name, true, request, RecordSet::LineOf(info));
    if (truncate) text.resize(text.size() / 2);
    return {true, text};
  } catch (const BankError& error) {
    Journalise("LOGIN", name, false, request, error.what());
    return {false, error.what()};
  }
}

Result EngineImpl::Logout(std::string_view session) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(std::string(session));
  std::string user = it == sessions_.end() ? "" : it->second.caller.user;
  if (it != sessions_.end()) sessions_.erase(it);
  Journalise("LOGOUT", user, true, "", "");
  return {true, ""};
}

Result EngineImpl::Transact(std::string_view session, std::string_view code, std::string_view request) {
  std::lock_guard lock(mutex_);
  return Run(std::string(session), std::string(code), request);
}

Result EngineImpl::Run(const std::string& session, const std::string& code, std::string_view request) {
  Fault fault;
  bool faulted = false;
  if (std::optional<Fault> taken = TakeFault(code)) {
    fault = *taken;
    faulted = true;
  }
  if (faulted && fault.kind == FaultKind::Delay) {
    std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    faulted = false;
  }
  if (faulted && fault.kind != FaultKind::Truncated) return Faulted(fault, session, code, request);
  bool truncate = faulted;

  auto it = sessions_.find(session);
  auto now = std::chrono::steady_clock::now();
  if (it == sessions_.end() || it->second.expires <= now) {
    std::string user = it == sessions_.end() ? "" : it->second.caller.user;
    if (it != sessions_.end()) sessions_.erase(it);
    std::string text = "FSSC019 " + Gbk("会话已超时，请重新登录");
    Journalise(code, user, false, request, text);
    return {false, text};
  }
  it->second.expires = now + std::chrono::seconds(it->second.lifetime);
  Caller caller = it->second.caller;
  Result result = Dispatch(caller, code, request);
  Journalise(code, caller.user, result.ok, request, result.text);
  if (truncate && result.ok) result.text.resize(result.text.size() / 2);
  return result;
}

Result EngineImpl::Dispatch(const Caller& caller, const std::string& code, std::string_view request) {
  try {
    auto def = Definitions().find(code);
    if (def == Definitions().end()) Refuse("NTER004", "未知交易码:", IsGbk(code) && code.size() < 32 ? code : "");
    if (request.size() > kMaxRequest) Refuse("NTER003", "请求过长");
    RecordSet set;
    if (!set.Parse(request)) Refuse("NTER001", "请求格式错误");
    const TxDef& txDef = def->second;
    if (!set.Has(txDef.input)) Refuse("NTER001", "缺少输入段:", txDef.input);
    CheckValues(set);
    // A section with no record stands for an empty condition record.
    static const Record empty;
    const Records& input = set.Section(txDef.input);
    Tx tx{caller, code, set, input.empty() ? empty : input.front(), {}};
    if (txDef.writes) {
      Transaction transaction(db_);
      (this->*txDef.handler)(tx);
      transaction.Commit();
    } else {
      (this->*txDef.handler)(tx);
    }
    if (!tx.answer.Has(txDef.output)) tx.answer.Mutable(txDef.output);
    return {true, tx.answer.ToText()};
  } catch (const BankError& error) {
    return {false, error.what()};
  } catch (const std::exception& error) {
    return {false, "NTER999 " + Gbk("主机处理失败")};
  }
}

void EngineImpl::Journalise(const std::string& code, const std::string& user, bool ok, std::string_view request,
                            std::string_view answer) {
  Stmt stmt = db_.Prepare("INSERT INTO journal(at, code, usrnam, ok, request, answer) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  stmt.Bind(1, Now14()).Bind(2, code).Bind(3, user).Bind(4, ok ? 1 : 0).Bind(5, request).Bind(6, answer);
  stmt.Run();
}

std::vector<JournalEntry> EngineImpl::Journal(std::int64_t afterId, int limit) {
  std::lock_guard lock(mutex_);
  Stmt stmt = db_.Prepare(
      "SELECT id, at, code, usrnam, ok, request, answer FROM journal WHERE id > ?1 ORDER BY id LIMIT ?2");
  stmt.Bind(1, afterId).Bind(2, limit);
  std::vector<JournalEntry> entries;
  while (stmt.Step()) {
    entries.push_back({stmt.Int(0), stmt.Text(1), stmt.Text(2), stmt.Text(3), stmt.Int(4) != 0, stmt.Text(5),
                       stmt.Text(6)});
  }
  return entries;
}

void EngineImpl::InjectFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void EngineImpl::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> EngineImpl::TakeFault(const std::string& code) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->code != code && it->code != "*") continue;
    Fault fault = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

Result EngineImpl::Faulted(const Fault& fault, const std::string& session, const std::string& code,
                           std::string_view request) {
  Result result;
  switch (fault.kind) {
    case FaultKind::Error:
      result = {false, fault.text};
      break;
    case FaultKind::Drop:
      result = {false, "", true};
      break;
    case FaultKind::Malformed:
      result = {true, "<html>503 upstream garbage"};
      break;
    case FaultKind::ExpireSession:
      sessions_.erase(session);
      result = {false, "FSSC019 " + Gbk("会话已超时，请重新登录")};
      break;
    default:
      result = {false, ""};
  }
  Journalise(code, "", result.ok, code == "LOGIN" ? "" : request, result.drop ? "(dropped)" : result.text);
  return result;
}

}  // namespace bankhost
