#pragma once
// TResourceCatalogue: messages and interface texts from the client's resource databases, and the
// GB/Big5 conversion. One per process (Instance()); tests make their own.
//
// Databases (SQLite, in <common application data>/ZVK/Nelvar/SysData/): resource.db (languages,
// key-value texts, record-set texts, articles), resource.cli (client messages, interface
// strings), resource.svr (server messages), resource.vcl (window control texts), resource.fld
// (field transformation parameters). All texts are GBK/Big5 byte strings as stored.
//
// Every operation first initialises the catalogue when it is not yet initialised (opens the
// databases for the calling thread, reads the language); initialisation failures raise
// TException "找不到数据库" (no data directory), "路径有错" (a database cannot be opened), both in
// GBK, or the
// SQLite layer's texts, and the next call tries again. Lookups never raise on a missing row.
//
// Any thread may call; each thread gets its own connection per database file.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/catalogue/cataloguecontext.h"
#include "shell/catalogue/gbbig5.h"
#include "shell/catalogue/sqliteapi.h"

// One (property, content) pair of a control; the window framework sets the property.
struct TControlText {
  std::string property;
  std::string content;
};
// Control name → its texts, in the order the database gives them.
using TFormTexts = std::map<std::string, std::vector<TControlText>>;

// One row of v_transformparas (field transformation parameters of a data-file interface).
struct TTransformPara {
  std::string filnam;
  int maxlen = 0;
  int minlen = 0;
  std::string defval, fixval, trstyp, para1, para2, para3, para4, para5;
};

class TResourceCatalogue {
 public:
  static constexpr int kCharsetGb = 936;
  static constexpr int kCharsetBig5 = 950;
  static constexpr int kCharsetLatin = 437;

  // GetResource kinds.
  static constexpr int kClientMessage = 1;
  static constexpr int kKeyValue = 2;
  static constexpr int kRecordSet = 3;
  static constexpr int kArticle = 4;
  static constexpr int kServerMessage = 5;

  // The module's catalogue. The shell calls SetContext at start-up to wire the host context.
  static TResourceCatalogue& Instance();

  explicit TResourceCatalogue(TCatalogueContext context = TCatalogueContext::Defaults());
  ~TResourceCatalogue();
  TResourceCatalogue(const TResourceCatalogue&) = delete;
  TResourceCatalogue& operator=(const TResourceCatalogue&) = delete;

  // Replaces the context providers (unset ones keep their defaults) and marks the catalogue
  // uninitialised, so the next call reads the language and the directory again.
  void SetContext(TCatalogueContext context);

  // The current code page (936, 950, 437, ... from languagenames). Raises "Get current charset
  // failed." when initialisation leaves it negative.
  int GetCharset();
  // The system data directory ("" before initialisation), ending in '/'.
  std::string SysDataDir() const;

  // kind 1/5: the message composer on msgstrings/msgstrings_server (no fallback);
  // 2/3/4: content of nvinis/nvinipluss/articles or "". Empty key or other kind: "".
  std::string GetResource(const std::string& key, int charset, int kind, bool showCode);

  // Composes a message request (code, inline text, " ;" arguments) in the current or the given
  // code page. For a code page other than 936 with no text of its own, the 936 text is used,
  // converted to Big5 for 950. A request that is no message, or whose code is unknown, comes back
  // as it is (with the Big5 conversion for 950).
  std::string GetMessage(const std::string& request, bool showCode);
  std::string GetMessage(const std::string& request, int charset, bool showCode);

  // Interface-string translation through stringmap: the 936 text → its stringid → the text in
  // `charset`. With 936, or when anything is missing, the input comes back.
  std::string TranslateText(const std::string& text);
  std::string TranslateText(const std::string& text, int charset);

  // The control texts of window `formId` of application `appName` in `charset`, grouped by
  // control, replacing `form`. False when the database could not be queried.
  bool TranslateForm(const std::string& formId, const std::string& appName, int charset, TFormTexts& form);
  // The same for this module ("Kestrine") in the current code page.
  bool TranslateForm(const std::string& formId, TFormTexts& form);

  // GB (936) ↔ Big5 (950) through the tables in the system data directory; the tables are read on
  // the first conversion, and without them the input comes back unchanged.
  std::string GbToBig5(const std::string& text);
  std::string Big5ToGb(const std::string& text);

  // Field transformation parameters of interface `itfcid`, optionally of one file only.
  std::vector<TTransformPara> GetTransformParas(const std::string& itfcid, const std::string& filnam = "");

  // Frees the conversion tables (module shutdown); they are read again when next needed.
  void Release();

  // Open connections of all threads (diagnostics).
  size_t ConnectionCount() const;

  // Outcome of one keyed lookup.
  enum Outcome { kFound = 0, kPrepareFailed = 1, kBindKeyFailed = 2, kBindCharsetFailed = 3, kNoRow = 4 };

 private:
  struct Connection;
  enum Db { kResourceDb, kResourceCli, kResourceSvr, kResourceVcl, kResourceFld, kDbCount };

  void EnsureInitialised();
  void Initialise();
  void ResetState();
  int ReadLanguageCharset();
  // The calling thread's connection to database `db`, opened on first use; null when it cannot
  // be opened.
  Connection* ConnectionFor(Db db);
  // The prepared statement `sql` on `conn`, reset and ready for binding; null on failure.
  sqlite3_stmt* Statement(Connection* conn, const std::string& sql);
  // Runs a "select content ... where <key> = ? and charset = ?" statement.
  Outcome LookupContent(Db db, const std::string& sql, const std::string& key, int charset, std::string& content);
  std::string Compose(const std::string& request, int charset, int kind, bool showCode);
  std::shared_ptr<const TGbBig5Tables> Tables();

  TCatalogueContext context_;
  TSqliteApi sqlite_;

  std::mutex initMutex_;
  std::atomic<int> charset_{-1};
  std::string productName_;
  std::string sysDataDir_;

  mutable std::mutex connMutex_;
  // "<thread id>|<database path>" → the thread's connection.
  std::map<std::string, std::unique_ptr<Connection>> connections_;

  std::mutex tablesMutex_;
  std::shared_ptr<const TGbBig5Tables> tables_;
  bool tablesTried_ = false;
};
