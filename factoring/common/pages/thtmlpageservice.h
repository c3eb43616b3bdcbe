#pragma once
// THtmlPageService: turns a record (and, for pages with repeated lines, its sub-records) into an
// HTML page through a template, declares the page's character set, writes it to a page file and
// looks after the print header and footer. No display: the views that show the files are the
// windows' (pageview.h).
//
// Control fields of the page record (the other fields are the data the template shows):
//   _formatfile  template file name, found in the template folder
//   _format      the template text itself, when _formatfile is empty
//   _cssfile     style file name (template folder), attached to the page's head
//   _css         style text, attached when _cssfile is empty
// Without a template the page is a table of every data field, two to a row, in key order.
// Template syntax and how values are escaped: htmltemplate.h.
//
// Each service keeps the page files it wrote and deletes them when it ends, and gives the print
// library's header and footer back as it found them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "factoring/common/pages/pagecharset.h"
#include "formats/nvproperty.h"

// The platform's printing of page files and its page-setup values (header and footer texts).
// Failures raise TException with the platform's text.
class TPagePrinter {
 public:
  virtual ~TPagePrinter() = default;
  // The value the user has set; nullopt when the platform's default is in force.
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  // Back to the platform's default.
  virtual void Reset(const std::string& name) = 0;
  // Prints with the print dialog (or straight away); false when the user cancelled.
  virtual bool PrintPage(const std::string& pagePath, bool withDialog) = 0;
  virtual void PreviewPage(const std::string& pagePath) = 0;
  virtual void PrintPageToPdf(const std::string& pagePath, const std::string& pdfPath) = 0;
};

struct TPageServiceContext {
  std::string templateDir;  // template and style files (GBK path)
  std::string pageDir;      // where page files are written (GBK path)
  int codePage = 936;
  // The catalogue text of a message code in `codePage` ({CODE} placeholders, the print header).
  std::function<std::string(const std::string& code)> message;
  // GBK to Big5 and back for code page 950 (the catalogue's tables): templates are GBK, and so
  // are the texts the print library takes.
  std::function<std::string(const std::string&)> gbToBig5;
  std::function<std::string(const std::string&)> big5ToGb;
  // The platform's printing; null when the service never prints.
  std::shared_ptr<TPagePrinter> printer;
};

class THtmlPageService {
 public:
  explicit THtmlPageService(TPageServiceContext context);
  ~THtmlPageService();
  THtmlPageService(const THtmlPageService&) = delete;
  THtmlPageService& operator=(const THtmlPageService&) = delete;

  // The composition alone: template, repeated blocks, style. A template file that cannot be
  // read is an empty template.
  std::string ComposePage(const NVProperty& record, const NVPropertyVector& subRecords = {}) const;
  // The composed page with the service's character-set declaration in place of the page's own
  // or directly after "<head>". A page with neither raises TException "NVMF055".
  std::string PreparePage(const NVProperty& record, const NVPropertyVector& subRecords = {}) const;
  // Writes `page` to a new file in the page folder named by the local time,
  // "yyyyMMddhhmmsszzz.html" ("-1", "-2", ... before ".html" when two pages share a millisecond),
  // and returns its path. A file that cannot be written completely is removed and raises
  // TException "NVMF056 ;<path>".
  std::string WritePage(const std::string& page);
  // PreparePage, then WritePage.
  std::string MakePageFile(const NVProperty& record, const NVPropertyVector& subRecords = {});

  // Sets the print header ("&b" and the catalogue text of NVPR000) and footer ("&p/&P"), after
  // keeping the user's values the first time.
  void SetPrintPageTexts();

  // Deletes the page files and gives the user's header and footer back. The destructor does it.
  void Release();

  const std::vector<std::string>& PageFiles() const { return pages_; }
  const TPageCharset& Charset() const { return charset_; }
  const TPageServiceContext& Context() const { return context_; }
  // The platform's printing; raises TException when the service has none.
  TPagePrinter& Printer() const;

  // Inserts the declaration (see PreparePage) into `page`.
  static void DeclareCharset(std::string& page, const TPageCharset& charset);

 private:
  std::string ReadInstallationFile(const std::string& name) const;
  std::string FieldTable(const NVProperty& record) const;
  void AttachStyle(const NVProperty& record, std::string& page) const;

  TPageServiceContext context_;
  TPageCharset charset_;
  std::vector<std::string> pages_;
  // The user's header and footer, kept the first time the service prints.
  bool keptPrintTexts_ = false;
  std::optional<std::string> userHeader_;
  std::optional<std::string> userFooter_;
};
