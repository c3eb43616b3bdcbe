#pragma once
// A small set of resource databases in a temporary common application-data folder, made with
// SQLite directly, for the catalogue tests and the benchmark.
#include <string>
#include <vector>

// UTF-8 source text to the bytes of `encoding` (e.g. "GBK", "CP950"); aborts the test on failure.
std::string Encode(const std::string& utf8, const char* encoding);
inline std::string Gbk(const std::string& utf8) { return Encode(utf8, "GBK"); }
inline std::string Big5(const std::string& utf8) { return Encode(utf8, "CP950"); }

class TCatalogueFixture {
 public:
  // Makes <tmp>[/folder]/ZVK/Nelvar/SysData with the five databases; `skip` names one not to
  // create, `folder` (UTF-8) puts the common folder one level down.
  explicit TCatalogueFixture(const std::string& skip = "", const std::string& folder = "");
  ~TCatalogueFixture();
  TCatalogueFixture(const TCatalogueFixture&) = delete;
  TCatalogueFixture& operator=(const TCatalogueFixture&) = delete;

  const std::string& Root() const { return root_; }        // the common folder
  const std::string& SysData() const { return sysData_; }  // ends in '/'

  // Runs SQL on one of the databases (e.g. to add rows); texts are bound as given bytes.
  void Exec(const std::string& file, const std::string& sql, const std::vector<std::string>& texts = {});
  // Copies the conversion tables the build made into this SysData.
  void CopyBuiltTables();

 private:
  std::string base_;
  std::string root_;
  std::string sysData_;
};
