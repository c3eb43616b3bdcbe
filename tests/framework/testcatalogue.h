/*
 * Builds a throwaway data directory inside a temporary folder, laid out as ZVK/Nelvar/SysData, and
 * opens a real TResourceCatalogue over it. The constructor first creates four empty catalogue
 * files. It then writes the given rows into a fresh SQLite resource.vcl. Last, it builds the
 * catalogue from a context whose common-app-data root is the temporary directory and whose
 * registry lookups all return empty strings. SampleFormRows supplies the rows the sample window
 * needs. Catalogue hands out the catalogue, which lives only as long as the TestCatalogueDir that
 * owns the directory.
 */
#pragma once
// A resource-database directory for tests and the screenshot tool: the five catalogue files,
// with window control texts in resource.vcl, read by a real TResourceCatalogue.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "nvcomponents/nvtext.h"
#include "shell/catalogue/resourcecatalogue.h"

// One row of the vclstrings table, keyed by form id, control name and property; the text is given
// in UTF-8 and stored in the character set that charset names.
struct VclRow {
  int charset;
  const char* formId;
  const char* control;
  const char* property;
  const char* utf8;  // converted to the row's character set
};

// The sample window's texts in traditional Chinese (and its buttons in 936 too).
inline std::vector<VclRow> SampleFormRows() {
  // Every row carries the same form id, so the catalogue finds all of them under TSampleFrm.
  const char* f = "TSampleFrm";
  return {
      {950, f, "SampleFrm", "Caption", "額度申請"},
      {950, f, "GroupBox1", "Caption", "業務資訊"},
      {950, f, "GroupBox2", "Caption", "買方資料"},
      {950, f, "cbxBUSMOD_lbl", "Caption", "業務模式:"},
      {950, f, "edYURREF_lbl", "Caption", "業務參考號:"},
      {950, f, "cbxLONFLG_lbl", "Caption", "融資需求:"},
      {950, f, "lbBusTyp", "Caption", "業務類別:"},
      {950, f, "rbtnBusTyp1", "Caption", "無追索權/綜合型"},
      {950, f, "rbtnBusTyp2", "Caption", "有追索權"},
      {950, f, "chkBusTyp4", "Caption", "已買出口信用保險"},
      {950, f, "edPTENOR_lbl", "Caption", "付款期限:"},
      {950, f, "edPTENOR_unit", "Caption", "天"},
      {950, f, "edOTHWAY_lbl", "Caption", "其他付款方式:"},
      {950, f, "edREQAMT_lbl", "Caption", "申請額度:"},
      {950, f, "lbREQAMT_CCY", "Caption", "幣種"},
      {950, f, "dtSTADAT_lbl", "Caption", "起始日期:"},
      {950, f, "edBUYNAM_lbl", "Caption", "買方名稱:"},
      {950, f, "edBUYTEL_lbl", "Caption", "買方聯繫電話:"},
      {950, f, "edBUYEML_lbl", "Caption", "買方Email:"},
      {950, f, "memCOMENT_lbl", "Caption", "備註:"},
      {950, f, "lvResult", "Columns", "流水號\r\n狀態\r\n金額"},
      {950, f, "btnSubmit", "Caption", "提交(&S)"},
      {950, f, "btnSubmit", "Hint", "提交申請"},
      {950, f, "btnExit", "Caption", "退出(&X)"},
      {936, f, "btnSubmit", "Caption", "提交(&S)"},
      {936, f, "btnExit", "Caption", "退出(&X)"},
  };
}

class TestCatalogueDir {
 public:
  // The catalogue is constructed last, once every file it may read is in place.
  explicit TestCatalogueDir(const std::vector<VclRow>& rows) {
    QString sysData = dir_.path() + QStringLiteral("/ZVK/Nelvar/SysData");
    QDir().mkpath(sysData);
    // Opening a QFile for writing and letting it go out of scope leaves a zero-length file; these
    // four files get no content.
    for (const char* name : {"resource.db", "resource.cli", "resource.svr", "resource.fld"}) {
      QFile file(sysData + QLatin1Char('/') + QLatin1String(name));
      file.open(QIODevice::WriteOnly);
    }
    WriteVcl((sysData + QStringLiteral("/resource.vcl")).toStdString(), rows);
    TCatalogueContext context = TCatalogueContext::Defaults();
    std::string root = dir_.path().toStdString();
    // The lambda captures the path by value, so it stays valid after the constructor returns; the
    // catalogue resolves its directory from this root instead of the machine's common application
    // data folder.
    context.commonAppData = [root] { return root; };
    // Every registry lookup yields an empty string, so the catalogue sees no registry values.
    context.registryValue = [](const std::string&, const std::string&) { return std::string(); };
    catalogue_ = std::make_unique<TResourceCatalogue>(context);
  }

  TResourceCatalogue& Catalogue() { return *catalogue_; }

 private:
  // Creates the table, then inserts every row through one prepared statement, which is reset after
  // each step so it can be bound again.
  static void WriteVcl(const std::string& path, const std::vector<VclRow>& rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "create table vclstrings(appname text, charset integer, formid text, control text, "
                 "property text, content text)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "insert into vclstrings values('Kestrine', ?, ?, ?, ?, ?)", -1, &stmt, nullptr);
    for (const VclRow& row : rows) {
      // The converted text is bound with its byte length rather than -1. SQLITE_TRANSIENT makes
      // SQLite take its own copy, so neither this local string nor the row's pointers need to
      // outlive the bind.
      std::string content = NVText::FromUtf8(row.utf8, row.charset);
      sqlite3_bind_int(stmt, 1, row.charset);
      sqlite3_bind_text(stmt, 2, row.formId, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, row.control, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 4, row.property, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 5, content.data(), static_cast<int>(content.size()), SQLITE_TRANSIENT);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }

  // Declared before catalogue_, so destruction runs in reverse order: the catalogue goes first,
  // then QTemporaryDir removes the directory and its files.
  QTemporaryDir dir_;
  std::unique_ptr<TResourceCatalogue> catalogue_;
};
