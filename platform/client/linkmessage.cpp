/*
 * Recognises a link failure by its NVBL code and looks up the code's text in the SQLite catalogue
 * for the charset of the interface locale. It decodes that text from the charset and fills %1, %2
 * and so on with the failure's details. Any failed step falls back to showing the failure itself,
 * decoded as GBK.
 */
#include "linkmessage.h"

#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <vector>

#include "gbk.h"

namespace {

constexpr const char* kSeparator = " ;";

bool IsLinkCode(const std::string& text) {
  // A code is "NVBL" and three digits, either alone or followed at once by " ;": "NVBL010 ;x"
  // matches, while "NVBL010x" and "NVBL01" do not.
  if (text.size() < 7 || text.compare(0, 4, "NVBL") != 0) return false;
  for (size_t i = 4; i < 7; ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  return text.size() == 7 || text.compare(7, 2, kSeparator) == 0;
}

std::vector<std::string> Arguments(const std::string& text) {
  std::vector<std::string> args;
  // Splits everything after the code at each " ;": "NVBL010 ;a ;b" gives {"a", "b"}, and "NVBL010
  // ;" gives one empty argument.
  for (size_t at = text.find(kSeparator, 7); at != std::string::npos;) {
    const size_t from = at + 2;
    const size_t next = text.find(kSeparator, from);
    args.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
    at = next;
  }
  return args;
}

// Maps the locale to the charset number the catalogue's rows are keyed by; every locale other than
// zh_TW and en uses 936.
int Charset(const QString& locale) {
  if (locale == QLatin1String("zh_TW")) return 950;
  if (locale == QLatin1String("en")) return 437;
  return 936;
}

// The catalogue's text of `code` in `charset`, as stored (GBK, Big5 or ASCII); false without one.
bool CatalogueText(const std::string& sysDataDir, const std::string& code, int charset, std::string& text) {
  sqlite3* raw = nullptr;
  const std::string file = sysDataDir + "resource.cli";
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owned at once, so the handle is closed even when the open failed.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), "select content from msgstrings where msgid = ? and charset = ?", -1, &stmt,
                         nullptr) != SQLITE_OK)
    return false;
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, &sqlite3_finalize);
  sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, charset);
  if (sqlite3_step(stmt) != SQLITE_ROW) return false;
  const auto* content = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  text.assign(content != nullptr ? content : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  // An empty stored text counts as missing, so the caller falls back to the failure as it came.
  return !text.empty();
}

QString Decode(const std::string& bytes, int charset) {
  if (charset == 950) return gbk::Big5ToQString(bytes);
  if (charset == 437) return QString::fromLatin1(bytes.c_str());
  return gbk::ToQString(bytes);
}

}  // namespace

QString LinkFailureText(const std::string& failure, const std::string& sysDataDir, const QString& locale) {
  if (!IsLinkCode(failure)) return gbk::ToQString(failure);
  const std::string code = failure.substr(0, 7);
  const int charset = Charset(locale);
  std::string stored;
  if (!CatalogueText(sysDataDir, code, charset, stored)) return gbk::ToQString(failure);
  QString text = Decode(stored, charset);
  const std::vector<std::string> args = Arguments(failure);
  // From the highest number down, so that %1 never takes the start of %10.
  for (size_t i = args.size(); i > 0; --i)
    text.replace(QStringLiteral("%") + QString::number(i), gbk::ToQString(args[i - 1]));
  return QString::fromLatin1(code.c_str()) + QStringLiteral(": ") + text;
}
