/*
 * Builds pages from records and looks after the files and print settings a service touches.
 * ComposePage picks a template file, an inline template or a field table, fills it through
 * THtmlTemplate and attaches the style. PreparePage adds the character-set declaration, and
 * WritePage stores the page under a time-stamped name and records its path in pages_, which
 * Release deletes. SetPrintPageTexts saves the user's header and footer once before overwriting
 * them, and Release restores or resets them; the two share keptPrintTexts_.
 */
#include "factoring/common/pages/thtmlpageservice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "factoring/common/pages/htmltemplate.h"
#include "formats/texception.h"
#include "shell/catalogue/cataloguecontext.h"

namespace {

// These fields steer the composition; FieldTable skips them so they never show as data.
const char* const kControlFields[] = {"_formatfile", "_format", "_cssfile", "_css"};

bool IsControlField(const NVString& name) {
  for (const char* control : kControlFields)
    if (name == control) return true;
  return false;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A file of the installation is named by a plain file name: nothing outside its folder.
bool IsPlainFileName(std::string_view name) {
  // Both kinds of separator and the dot names are refused, so the name joined to templateDir stays
  // a single entry of that folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

// "yyyyMMddhhmmsszzz" of the local time.
std::string LocalTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps only the milliseconds within the second: 1234 ms since the epoch gives
  // 234.
  const long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03lld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return stamp;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Lets names be appended directly: "pages" becomes "pages/"; an empty folder stays empty.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

// context_ is declared before charset_, so it is already filled when charset_ reads the code page
// and table from it.
THtmlPageService::THtmlPageService(TPageServiceContext context)
    : context_(std::move(context)), charset_(context_.codePage, context_.gbToBig5) {
  context_.templateDir = WithSlash(context_.templateDir);
  context_.pageDir = WithSlash(context_.pageDir);
}

THtmlPageService::~THtmlPageService() {
  try {
    Release();
  } catch (...) {
    // The files and settings are the platform's to keep; a failure here must not end the client.
  }
}

std::string THtmlPageService::ReadInstallationFile(const std::string& name) const {
  // A refused name reads as empty, just like a missing file: an empty template or no style.
  if (!IsPlainFileName(name)) return std::string();
  std::ifstream file(NativePath(context_.templateDir + name), std::ios::binary);
  if (!file) return std::string();
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string THtmlPageService::FieldTable(const NVProperty& record) const {
  std::string page = "<html><head></head><body><table>";
  bool rowOpen = false;
  // Fields take turns: the first of each pair opens a row, the second closes it. With fields A, B,
  // C the rows are A B and C, and the open row is closed after the loop.
  for (const auto& [name, value] : record) {
    if (IsControlField(name)) continue;
    page += rowOpen ? "<td><b>" : "<tr><td><b>";
    AppendPageValue(page, charset_.FromModuleText(name));
    page += ":</b><u>";
    AppendPageValue(page, charset_.FromModuleText(value));
    page += rowOpen ? "</u></td></tr>" : "</u></td>";
    rowOpen = !rowOpen;
  }
  if (rowOpen) page += "</tr>";
  page += "</table></body></html>";
  return page;
}

void THtmlPageService::AttachStyle(const NVProperty& record, std::string& page) const {
  std::string style;
  const NVString& file = FieldOf(record, "_cssfile");
  // A non-blank _cssfile wins, even when the file reads as empty; only otherwise is _css used.
  if (!IsBlank(file)) {
    style = charset_.FromTemplateFile(ReadInstallationFile(file));
  } else {
    style = charset_.FromModuleText(FieldOf(record, "_css"));
  }
  if (style.empty()) return;
  const std::string element = "<style type=\"text/css\">\n" + style + "\n</style>";
  std::size_t headEnd = FindTagNoCase(page, "</head>");
  // A page without "</head>" gets its style at the very start.
  page.insert(headEnd == std::string::npos ? 0 : headEnd, element);
}

std::string THtmlPageService::ComposePage(const NVProperty& record, const NVPropertyVector& subRecords) const {
  // Without a message function the code itself is shown, still converted as catalogue text.
  auto message = [this](const std::string& code) {
    return charset_.FromCatalogue(context_.message ? context_.message(code) : code);
  };
  std::string page;
  const NVString& file = FieldOf(record, "_formatfile");
  const NVString& inline_ = FieldOf(record, "_format");
  // Precedence: a non-blank _formatfile, then any non-empty _format (even one of spaces only),
  // then the field table.
  if (!IsBlank(file)) {
    // Template files are GBK and inline templates are module text, so each is given its own
    // conversion for literal text.
    THtmlTemplate(ReadInstallationFile(file), message, [this](std::string_view text) {
      return charset_.FromTemplateFile(text);
    }).Fill(record, subRecords, charset_, page);
  } else if (!inline_.empty()) {
    THtmlTemplate(inline_, message, [this](std::string_view text) {
      return charset_.FromModuleText(text);
    }).Fill(record, subRecords, charset_, page);
  } else {
    page = FieldTable(record);
  }
  // Style is attached after filling so it lands in the head of the finished page.
  AttachStyle(record, page);
  return page;
}

void THtmlPageService::DeclareCharset(std::string& page, const TPageCharset& charset) {
  const std::string declaration = charset.Declaration();
  // The first meta http-equiv element is replaced up to and including its first ">", or to the end
  // of the page when it has none.
  std::size_t meta = FindTagNoCase(page, "<meta http-equiv");
  if (meta != std::string::npos) {
    std::size_t end = page.find('>', meta);
    end = end == std::string::npos ? page.size() : end + 1;
    page.replace(meta, end - meta, declaration);
    return;
  }
  for (std::size_t head = FindTagNoCase(page, "<head"); head != std::string::npos;
       head = FindTagNoCase(page, "<head", head + 1)) {
    // The character after "<head" must end the tag name, so "<header" and similar tags are passed
    // over.
    const char next = head + 5 < page.size() ? page[head + 5] : '\0';
    if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n') continue;  // <header>
    std::size_t close = page.find('>', head);
    // A head tag that is never closed ends the search and leads to the error below.
    if (close == std::string::npos) break;
    page.insert(close + 1, declaration);
    return;
  }
  throw TException("NVMF055");
}

std::string THtmlPageService::PreparePage(const NVProperty& record, const NVPropertyVector& subRecords) const {
  std::string page = ComposePage(record, subRecords);
  DeclareCharset(page, charset_);
  return page;
}

std::string THtmlPageService::WritePage(const std::string& page) {
  std::error_code error;
  // A folder that cannot be made is not reported here; it shows up as a failed open below.
  std::filesystem::create_directories(NativePath(context_.pageDir), error);
  const std::string stamp = LocalTimeStamp();
  for (int attempt = 0;; ++attempt) {
    const std::string path =
        context_.pageDir + stamp + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".html";
    const std::string native = NativePath(path);
    // Page files hold the customer's business: readable by the user alone.
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes an existing name fail, so a second page in the same millisecond gets "-1";
    // after 1000 suffixes the failure is raised.
    if (fd < 0 && errno == EEXIST && attempt < 1000) continue;
    if (fd < 0) throw TException("NVMF056 ;" + path);
    const bool written = WriteAll(fd, page);
    const bool closed = ::close(fd) == 0;
    // A page that was not fully written, or whose close failed, is removed and never enters
    // pages_.
    if (!written || !closed) {
      ::unlink(native.c_str());
      throw TException("NVMF056 ;" + path);
    }
    // Only complete files are recorded, and those are what Release deletes.
    pages_.push_back(path);
    return path;
  }
}

std::string THtmlPageService::MakePageFile(const NVProperty& record, const NVPropertyVector& subRecords) {
  return WritePage(PreparePage(record, subRecords));
}

void THtmlPageService::SetPrintPageTexts() {
  TPagePrinter* settings = context_.printer.get();
  if (settings == nullptr) return;
  // The user's values are kept only the first time, so later calls do not save the service's own
  // header as the user's.
  if (!keptPrintTexts_) {
    userHeader_ = settings->Get("header");
    userFooter_ = settings->Get("footer");
    keptPrintTexts_ = true;
  }
  std::string title = context_.message ? context_.message("NVPR000") : std::string("NVPR000");
  // Under 950 the catalogue gives Big5 text, but the print library takes GBK, so the title is
  // converted back.
  if (context_.codePage == 950 && context_.big5ToGb) title = context_.big5ToGb(title);
  settings->Set("header", "&b" + title);
  settings->Set("footer", "&p/&P");
}

TPagePrinter& THtmlPageService::Printer() const {
  if (!context_.printer) throw TException("Print library not initialised");
  return *context_.printer;
}

void THtmlPageService::Release() {
  for (const std::string& path : pages_) {
    std::error_code ignored;
    std::filesystem::remove(NativePath(path), ignored);
  }
  pages_.clear();
  TPagePrinter* settings = context_.printer.get();
  // Settings are restored only when something was kept. Clearing the flag stops a second Release
  // from touching them again and lets a later SetPrintPageTexts keep the user's values afresh.
  if (!keptPrintTexts_ || settings == nullptr) return;
  keptPrintTexts_ = false;
  for (const auto& [name, value] : {std::pair{"header", userHeader_}, std::pair{"footer", userFooter_}}) {
    // nullopt means the platform default was in force, so it is reset rather than set.
    if (value) {
      settings->Set(name, *value);
    } else {
      settings->Reset(name);
    }
  }
}
