/*
 * Answers text lookups (messages, interface strings, window control texts, key/value texts, field
 * transformation rows) from five SQLite files in the system data directory, and converts GB text
 * to Big5 and back. Each public call first runs EnsureInitialised, which on first success loads
 * SQLite, fixes the data directory, opens every file for the calling thread and stores the
 * language's code page in charset_. Connections are cached per thread and file in connections_,
 * and each connection caches its prepared statements by SQL text. Each lookup binds, steps once or
 * loops, and leaves its statement reset through StatementGuard.
 */
#include "shell/catalogue/resourcecatalogue.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "formats/texception.h"

namespace {

// Indexed by the Db enum, so this order must match kResourceDb … kResourceFld.
constexpr const char* kDbFiles[] = {"resource.db", "resource.cli", "resource.svr", "resource.vcl", "resource.fld"};

constexpr const char* kLanguageSql = "select charset from languagenames where [name] = ?";
constexpr const char* kClientMessageSql = "select content from msgstrings where msgid = ? and charset = ?";
constexpr const char* kServerMessageSql = "select content from msgstrings_server where msgid = ? and charset = ?";
constexpr const char* kKeyValueSql = "select content from nvinis where key = ? and charset = ?";
constexpr const char* kRecordSetSql = "select content from nvinipluss where key = ? and charset = ?";
constexpr const char* kArticleSql = "select content from articles where key = ? and charset = ?";
constexpr const char* kFormSql =
    "select control,property,content from vclstrings where \t\t\t\t  appname = ? and charset = ? "
    "and formid = ?";
// The stringid is found from the 936 text whatever the target code page, which is then applied in
// the second query.
constexpr const char* kStringIdSql = "select stringid from stringmap where \t\t\t\t  content= ? and charset = 936";
constexpr const char* kStringContentSql = "select content from stringmap where \t\t\t\t  stringid = ? and charset = ?";
constexpr const char* kTransformSql =
    "select filnam, maxlen, minlen, defval, fixval, trstyp, para1, para2, para3, para4, para5 "
    "from v_transformparas";

// "找不到数据库" and "路径有错" in GBK.
constexpr const char* kNoDatabase = "\xD5\xD2\xB2\xBB\xB5\xBD\xCA\xFD\xBE\xDD\xBF\xE2";
constexpr const char* kWrongPath = "\xC2\xB7\xBE\xB6\xD3\xD0\xB4\xED";

// ResetState puts productName_ back to this value on every initialisation attempt.
constexpr const char* kProductName = "Nelvar";
constexpr const char* kModuleName = "Kestrine";

// Trims bytes up to and including blank; GBK bytes are all above it.
std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty directory yields the bare name; "a" and "b" give "a/b", and "a/" and "b" give "a/b"
  // too.
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // A directory or other non-regular entry with the database's name counts as missing.
  return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// This thread's part of a connection key.
const std::string& ThreadKey() {
  // Built once per thread on first use; the '|' keeps the thread id apart from the path that
  // follows it in the connection key.
  thread_local const std::string key = [] {
    std::ostringstream text;
    text << std::this_thread::get_id() << '|';
    return text.str();
  }();
  return key;
}

// The inline text and the arguments of a message request longer than 9 characters: the text from
// position 7 cut at every " ;"; a separator at the very end adds no argument.
void SplitRequest(const std::string& request, std::string& inlineText, std::vector<std::string>& args) {
  static const std::string kSeparator = " ;";
  // Example: "ABC1234Hello ;x ;y" gives rest "Hello ;x ;y", inline text "Hello" and arguments "x"
  // and "y"; a request of 8 or 9 characters leaves both outputs untouched.
  if (request.size() <= 9) return;
  const std::string rest = request.substr(7);
  size_t start = 0;
  size_t at = rest.find(kSeparator);
  inlineText = rest.substr(0, at);
  while (at != std::string::npos) {
    start = at + kSeparator.size();
    at = rest.find(kSeparator, start);
    if (at == std::string::npos && start == rest.size()) break;
    args.push_back(rest.substr(start, at == std::string::npos ? std::string::npos : at - start));
  }
}

// Fills argument i (from 1) into the first "%i" of the catalogue text, or appends "(arg)" when the
// text has none. Placeholders are looked for in the catalogue's own text only, so an argument
// that happens to contain "%2" is shown as it is.
std::string Substitute(const std::string& text, const std::vector<std::string>& args) {
  struct Piece {
    std::string text;
    bool fromCatalogue;
  };
  // Pieces keep catalogue text apart from inserted arguments, so later searches skip argument
  // text.
  std::vector<Piece> pieces{{text, true}};
  for (size_t i = 0; i < args.size(); ++i) {
    bool placed = false;
    // Only arguments 1 to 9 have placeholders; the tenth and later ones are always appended in
    // brackets.
    if (i < 9) {
      const std::string placeholder = "%" + std::to_string(i + 1);
      for (size_t p = 0; p < pieces.size() && !placed; ++p) {
        if (!pieces[p].fromCatalogue) continue;
        size_t at = pieces[p].text.find(placeholder);
        if (at == std::string::npos) continue;
        // The matched piece is split in two around the placeholder, with the argument inserted
        // between them, so each placeholder is filled at most once.
        Piece after{pieces[p].text.substr(at + placeholder.size()), true};
        pieces[p].text.resize(at);
        pieces.insert(pieces.begin() + static_cast<long>(p) + 1, {{args[i], false}, after});
        placed = true;
      }
    }
    // Example: "Need %1 of %2" with "5", "A", "Z" becomes "Need 5 of A(Z)".
    if (!placed) pieces.push_back({"(" + args[i] + ")", false});
  }
  std::string out;
  for (const Piece& piece : pieces) out += piece.text;
  return out;
}

}  // namespace

// The statement cache is only used by the thread that owns the connection, so it has no lock of
// its own.
struct TResourceCatalogue::Connection {
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> statements;
};

// Resets a statement when the lookup is done, so it holds no read lock between calls.
class StatementGuard {
 public:
  StatementGuard(const TSqliteApi& api, sqlite3_stmt* stmt) : api_(api), stmt_(stmt) {}
  // Reset goes through TSqliteApi::Get, which can raise; a destructor that threw would end the
  // program, so any error is dropped.
  ~StatementGuard() {
    try {
      api_.Reset(stmt_);
    } catch (...) {
    }
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

 private:
  const TSqliteApi& api_;
  sqlite3_stmt* stmt_;
};

TResourceCatalogue& TResourceCatalogue::Instance() {
  // Built on the first call; the context can still be replaced later through SetContext.
  static TResourceCatalogue instance;
  return instance;
}

TResourceCatalogue::TResourceCatalogue(TCatalogueContext context) : productName_(kProductName) {
  SetContext(std::move(context));
}

TResourceCatalogue::~TResourceCatalogue() {
  std::lock_guard<std::mutex> lock(connMutex_);
  for (auto& [key, conn] : connections_) {
    try {
      // Statements are finalized before their connection is closed, since SQLite will not close a
      // connection that still has unfinalized statements.
      for (auto& [sql, stmt] : conn->statements) sqlite_.Finalize(stmt);
      sqlite_.Close(conn->db);
    } catch (...) {
    }
  }
}

void TResourceCatalogue::SetContext(TCatalogueContext context) {
  TCatalogueContext defaults = TCatalogueContext::Defaults();
  // Each provider left unset is filled from the defaults, so later calls through context_ never
  // hit an empty function.
  if (!context.rootDir) context.rootDir = defaults.rootDir;
  if (!context.appName) context.appName = defaults.appName;
  if (!context.commonAppData) context.commonAppData = defaults.commonAppData;
  if (!context.registryValue) context.registryValue = defaults.registryValue;
  std::lock_guard<std::mutex> lock(initMutex_);
  context_ = std::move(context);
  // Taking initMutex_ keeps this from racing a running Initialise; -1 makes the next
  // EnsureInitialised run it again.
  charset_.store(-1);
}

void TResourceCatalogue::ResetState() {
  productName_ = kProductName;
  charset_.store(-1);
  std::lock_guard<std::mutex> lock(connMutex_);
  sysDataDir_.clear();
}

void TResourceCatalogue::EnsureInitialised() {
  // Double-checked: the acquire load pairs with the release store at the end of Initialise, so a
  // reader that sees a charset of 1 or more also sees the directory and connections set up before
  // it.
  if (charset_.load(std::memory_order_acquire) >= 1) return;
  std::lock_guard<std::mutex> lock(initMutex_);
  if (charset_.load() >= 1) return;
  Initialise();
}

void TResourceCatalogue::Initialise() {
  // Clearing sysDataDir_ first makes ConnectionFor return null until the new directory is set.
  ResetState();
  const std::string root = context_.rootDir();
  // The copy under the root's Bin directory is tried first, then the system soname; an empty root
  // skips the first path, and Load does nothing once sqlite3_open is resolved.
  sqlite_.Load({root.empty() ? std::string() : NativePath(JoinPath(root, "Bin/libsqlite3.so.0")), "libsqlite3.so.0"});
  std::string common = context_.commonAppData();
  // Each failure path resets again before raising, so charset_ stays -1 and the next call retries.
  if (common.empty()) {
    ResetState();
    throw TException(kNoDatabase);
  }
  {
    std::lock_guard<std::mutex> lock(connMutex_);
    sysDataDir_ = JoinPath(common, "ZVK/Nelvar/SysData/");
  }
  // Only this thread's connections are opened here; other threads open theirs on first use in
  // ConnectionFor.
  for (int db = 0; db < kDbCount; ++db) {
    if (ConnectionFor(static_cast<Db>(db)) == nullptr) {
      ResetState();
      throw TException(kWrongPath);
    }
  }
  // A stored value below 1 (for example a language row holding 0) leaves the catalogue
  // uninitialised, so the next call repeats Initialise.
  charset_.store(ReadLanguageCharset(), std::memory_order_release);
}

int TResourceCatalogue::ReadLanguageCharset() {
  try {
    const std::string key = "SOFTWARE\\ZVK\\" + context_.appName() + "\\Application";
    const std::string language = Trim(context_.registryValue(key, "Language"));
    // No configured language, a failed query or an unknown name all fall back to 936, and any
    // exception is caught below for the same result.
    if (language.empty()) return kCharsetGb;
    Connection* conn = ConnectionFor(kResourceDb);
    sqlite3_stmt* stmt = conn != nullptr ? Statement(conn, kLanguageSql) : nullptr;
    if (stmt == nullptr) return kCharsetGb;
    StatementGuard guard(sqlite_, stmt);
    if (sqlite_.BindText(stmt, 1, language) != TSqliteApi::kOk) return kCharsetGb;
    if (sqlite_.Step(stmt) != TSqliteApi::kRow) return kCharsetGb;
    return sqlite_.ColumnInt(stmt, 0);
  } catch (...) {
    return kCharsetGb;
  }
}

TResourceCatalogue::Connection* TResourceCatalogue::ConnectionFor(Db db) {
  std::lock_guard<std::mutex> lock(connMutex_);
  // Empty until Initialise sets it, so lookups made before then, or after a failed attempt, find
  // no connection.
  if (sysDataDir_.empty()) return nullptr;
  const std::string path = sysDataDir_ + kDbFiles[db];
  // One connection per thread and file; for example two threads reading resource.cli hold two
  // entries.
  const std::string key = ThreadKey() + path;
  auto found = connections_.find(key);
  if (found != connections_.end()) return found->second.get();
  // sqlite3_open would create a missing file as an empty database in the system data directory.
  if (!FileExists(path)) return nullptr;
  sqlite3* handle = nullptr;
  // SQLite can hand back a handle even when opening fails, so it is closed here rather than
  // cached.
  if (sqlite_.Open(path, &handle) != TSqliteApi::kOk) {
    if (handle != nullptr) sqlite_.Close(handle);
    return nullptr;
  }
  auto conn = std::make_unique<Connection>();
  conn->db = handle;
  // Connections are only removed by the destructor, so the returned pointer stays valid for the
  // catalogue's lifetime.
  return connections_.emplace(key, std::move(conn)).first->second.get();
}

sqlite3_stmt* TResourceCatalogue::Statement(Connection* conn, const std::string& sql) {
  auto found = conn->statements.find(sql);
  if (found != conn->statements.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare is not cached, so the next call with the same SQL prepares again.
  if (sqlite_.PrepareV2(conn->db, sql, &stmt) != TSqliteApi::kOk || stmt == nullptr) {
    if (stmt != nullptr) sqlite_.Finalize(stmt);
    return nullptr;
  }
  conn->statements.emplace(sql, stmt);
  return stmt;
}

TResourceCatalogue::Outcome TResourceCatalogue::LookupContent(Db db, const std::string& sql, const std::string& key,
                                                              int charset, std::string& content) {
  Connection* conn = ConnectionFor(db);
  sqlite3_stmt* stmt = conn != nullptr ? Statement(conn, sql) : nullptr;
  if (stmt == nullptr) return kPrepareFailed;
  StatementGuard guard(sqlite_, stmt);
  if (sqlite_.BindText(stmt, 1, key) != TSqliteApi::kOk) return kBindKeyFailed;
  if (sqlite_.BindInt(stmt, 2, charset) != TSqliteApi::kOk) return kBindCharsetFailed;
  // Any step result other than a row, errors included, counts as no row.
  if (sqlite_.Step(stmt) != TSqliteApi::kRow) return kNoRow;
  content = sqlite_.ColumnText(stmt, 0);
  return kFound;
}

std::string TResourceCatalogue::Compose(const std::string& request, int charset, int kind, bool showCode) {
  // The first 7 characters are the message code; anything shorter is not a message and comes back
  // as it is.
  if (request.size() < 7) return request;
  const std::string code = request.substr(0, 7);
  std::string inlineText;
  std::vector<std::string> args;
  SplitRequest(request, inlineText, args);
  std::string text;
  // With 936 and non-blank inline text, the request's own text is used and the database is not
  // read.
  if (charset == kCharsetGb && !Trim(inlineText).empty()) {
    text = inlineText;
  } else {
    const bool server = kind == kServerMessage;
    if (LookupContent(server ? kResourceSvr : kResourceCli, server ? kServerMessageSql : kClientMessageSql, code,
                      charset, text) != kFound) {
      // An unknown code or failed query returns the whole request unchanged; GetMessage uses this
      // equality to detect a miss.
      return request;
    }
  }
  text = Substitute(text, args);
  if (showCode) text = code + ": " + text;
  // An empty composed text falls back to the request.
  return text.empty() ? request : text;
}

int TResourceCatalogue::GetCharset() {
  EnsureInitialised();
  int charset = charset_.load();
  // Only reachable when initialisation returns without raising but leaves charset_ negative, as
  // after a concurrent SetContext.
  if (charset < 0) throw TException("Get current charset failed.");
  return charset;
}

std::string TResourceCatalogue::SysDataDir() const {
  std::lock_guard<std::mutex> lock(connMutex_);
  return sysDataDir_;
}

std::string TResourceCatalogue::GetResource(const std::string& key, int charset, int kind, bool showCode) {
  EnsureInitialised();
  // Kinds 1 to 5 are accepted; 1 and 5 go to the message composer, 2 to 4 to the plain content
  // tables of resource.db.
  if (key.empty() || kind < kClientMessage || kind > kServerMessage) return "";
  if (kind == kClientMessage || kind == kServerMessage) return Compose(key, charset, kind, showCode);
  const char* sql = kind == kKeyValue ? kKeyValueSql : kind == kRecordSet ? kRecordSetSql : kArticleSql;
  std::string content;
  return LookupContent(kResourceDb, sql, key, charset, content) == kFound ? content : "";
}

std::string TResourceCatalogue::GetMessage(const std::string& request, bool showCode) {
  return GetMessage(request, GetCharset(), showCode);
}

std::string TResourceCatalogue::GetMessage(const std::string& request, int charset, bool showCode) {
  EnsureInitialised();
  std::string result = Compose(request, charset, kClientMessage, showCode);
  // A result different from the request means a text was found; only a miss in a code page other
  // than 936 retries in 936.
  if (charset == kCharsetGb || result != request) return result;
  result = Compose(request, kCharsetGb, kClientMessage, showCode);
  // For 950 the 936 result is converted even when it is the unchanged request.
  return charset == kCharsetBig5 ? GbToBig5(result) : result;
}

std::string TResourceCatalogue::TranslateText(const std::string& text) {
  if (text.empty()) return text;
  return TranslateText(text, GetCharset());
}

std::string TResourceCatalogue::TranslateText(const std::string& text, int charset) {
  if (text.empty() || charset == kCharsetGb) return text;
  EnsureInitialised();
  Connection* conn = ConnectionFor(kResourceCli);
  if (conn == nullptr) return text;
  std::string stringId;
  {
    sqlite3_stmt* stmt = Statement(conn, kStringIdSql);
    if (stmt == nullptr) return text;
    StatementGuard guard(sqlite_, stmt);
    if (sqlite_.BindText(stmt, 1, text) != TSqliteApi::kOk) return text;
    if (sqlite_.Step(stmt) != TSqliteApi::kRow) return text;
    stringId = sqlite_.ColumnText(stmt, 0);
  }
  std::string content;
  // The stringid found above is the key, and the target code page selects the row.
  if (LookupContent(kResourceCli, kStringContentSql, stringId, charset, content) != kFound) {
    return text;
  }
  return content;
}

bool TResourceCatalogue::TranslateForm(const std::string& formId, const std::string& appName, int charset,
                                       TFormTexts& form) {
  // Cleared first, so a false result leaves the map empty.
  form.clear();
  EnsureInitialised();
  Connection* conn = ConnectionFor(kResourceVcl);
  sqlite3_stmt* stmt = conn != nullptr ? Statement(conn, kFormSql) : nullptr;
  if (stmt == nullptr) return false;
  StatementGuard guard(sqlite_, stmt);
  if (sqlite_.BindText(stmt, 1, appName) != TSqliteApi::kOk) return false;
  if (sqlite_.BindInt(stmt, 2, charset) != TSqliteApi::kOk) return false;
  if (sqlite_.BindText(stmt, 3, formId) != TSqliteApi::kOk) return false;
  // Stepping stops at the first non-row result, error or end alike, and the method still reports
  // success with the rows read so far.
  while (sqlite_.Step(stmt) == TSqliteApi::kRow) {
    form[sqlite_.ColumnText(stmt, 0)].push_back({sqlite_.ColumnText(stmt, 1), sqlite_.ColumnText(stmt, 2)});
  }
  return true;
}

bool TResourceCatalogue::TranslateForm(const std::string& formId, TFormTexts& form) {
  return TranslateForm(formId, kModuleName, GetCharset(), form);
}

std::shared_ptr<const TGbBig5Tables> TResourceCatalogue::Tables() {
  // The directory is read under connMutex_ before tablesMutex_ is taken, so the two locks are
  // never held together.
  const std::string dir = SysDataDir();
  std::lock_guard<std::mutex> lock(tablesMutex_);
  // Loading is tried only once; a failed load is kept until Release clears the flag.
  if (!tablesTried_) {
    auto tables = std::make_shared<TGbBig5Tables>();
    tables->Load(NativePath(dir));
    tables_ = std::move(tables);
    tablesTried_ = true;
  }
  // Callers hold their own reference, so a Release during a conversion does not free tables still
  // in use.
  return tables_;
}

std::string TResourceCatalogue::GbToBig5(const std::string& text) {
  if (text.empty()) return text;
  EnsureInitialised();
  return Tables()->GbToBig5(text);
}

std::string TResourceCatalogue::Big5ToGb(const std::string& text) {
  if (text.empty()) return text;
  EnsureInitialised();
  return Tables()->Big5ToGb(text);
}

std::vector<TTransformPara> TResourceCatalogue::GetTransformParas(const std::string& itfcid,
                                                                  const std::string& filnam) {
  EnsureInitialised();
  std::vector<TTransformPara> rows;
  // With and without a file name the SQL text differs, so each form gets its own cached statement.
  std::string sql = std::string(kTransformSql) + " where itfcid = ?";
  if (!filnam.empty()) sql += " and filnam = ?";
  Connection* conn = ConnectionFor(kResourceFld);
  sqlite3_stmt* stmt = conn != nullptr ? Statement(conn, sql) : nullptr;
  if (stmt == nullptr) return rows;
  StatementGuard guard(sqlite_, stmt);
  if (sqlite_.BindText(stmt, 1, itfcid) != TSqliteApi::kOk) return rows;
  if (!filnam.empty() && sqlite_.BindText(stmt, 2, filnam) != TSqliteApi::kOk) return rows;
  while (sqlite_.Step(stmt) == TSqliteApi::kRow) {
    TTransformPara row;
    row.filnam = sqlite_.ColumnText(stmt, 0);
    row.maxlen = sqlite_.ColumnInt(stmt, 1);
    row.minlen = sqlite_.ColumnInt(stmt, 2);
    row.defval = sqlite_.ColumnText(stmt, 3);
    row.fixval = sqlite_.ColumnText(stmt, 4);
    row.trstyp = sqlite_.ColumnText(stmt, 5);
    row.para1 = sqlite_.ColumnText(stmt, 6);
    row.para2 = sqlite_.ColumnText(stmt, 7);
    row.para3 = sqlite_.ColumnText(stmt, 8);
    row.para4 = sqlite_.ColumnText(stmt, 9);
    row.para5 = sqlite_.ColumnText(stmt, 10);
    rows.push_back(std::move(row));
  }
  return rows;
}

size_t TResourceCatalogue::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(connMutex_);
  return connections_.size();
}

// Connections and the SQLite library stay open; only the conversion tables are dropped.
void TResourceCatalogue::Release() {
  std::lock_guard<std::mutex> lock(tablesMutex_);
  tables_.reset();
  tablesTried_ = false;
}
