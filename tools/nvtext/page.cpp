/*
 * Composes one page from a template file and a record-set text. It takes the page record and block
 * lines out of the record set and names the template on the record. It then hands both to
 * THtmlPageService, whose message and GB-to-Big5 callbacks use the resource catalogue and fall
 * back to the unconverted text.
 */
#include "page.h"

#include <filesystem>

#include "factoring/common/pages/thtmlpageservice.h"
#include "formats/nviniplus.h"
#include "formats/texception.h"
#include "shell/catalogue/resourcecatalogue.h"

bool ComposeTemplatePage(const std::string& templatePath, int codePage, const std::string& recordSet, std::string& page,
                         std::string& warning, std::string& error) {
  const std::filesystem::path path(templatePath);
  if (!std::filesystem::is_regular_file(path)) {
    error = "cannot read the template \"" + templatePath + "\"";
    return false;
  }
  NVIniPlus set;
  set.FromText(recordSet);
  NVProperty record;
  // Only the first record of RECORD is used; a missing or empty section leaves the record empty.
  if (auto it = set.find("RECORD"); it != set.end() && !it->second.empty()) record = it->second.front();
  NVPropertyVector lines;
  if (auto it = set.find("LINES"); it != set.end()) lines = it->second;
  record["_formatfile"] = path.filename().string();

  TResourceCatalogue& catalogue = TResourceCatalogue::Instance();
  TPageServiceContext context;
  // The service gets the template as the file name in _formatfile plus this directory, which is
  // "." when the path has none.
  context.templateDir = path.parent_path().empty() ? "." : path.parent_path().string();
  context.codePage = codePage;
  context.message = [&](const std::string& code) {
    try {
      return catalogue.GetMessage(code, codePage, false);
    } catch (const TException& e) {
      // A catalogue failure does not stop the page: the code itself is returned and warning is
      // set, and a later failure overwrites it.
      warning = std::string("the catalogue cannot answer (") + e.what() + "); {CODE} shows the code";
      return code;
    }
  };
  context.gbToBig5 = [&](const std::string& text) {
    try {
      return catalogue.GbToBig5(text);
    } catch (const TException& e) {
      warning = std::string("the GB/Big5 tables cannot be read (") + e.what() + ")";
      return text;
    }
  };
  try {
    THtmlPageService service(context);
    page = service.PreparePage(record, lines);
    return true;
  } catch (const TException& e) {
    error =
        e.Message() == "NVMF055" ? "NVMF055: the page has neither a character-set declaration nor <head>" : e.Message();
    return false;
  }
}
