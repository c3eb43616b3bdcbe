#pragma once
// What the window tests that print share: the platform's printing through the real print
// library, and the text of a PDF it wrote (through pdftotext, keeping the layout).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "factoring/common/pages/thtmlpageservice.h"
#include "shell/core/nvprintlib.h"
#include "tests/print/pdftext.h"

class LibraryPrinter : public TPagePrinter {
 public:
  explicit LibraryPrinter(void* lib) : print_(lib, nullptr) {}
  std::optional<std::string> Get(const std::string& name) override { return print_.GetConfigInfo(name); }
  void Set(const std::string& name, const std::string& value) override { print_.SetConfigInfo(name, value); }
  void Reset(const std::string& name) override { print_.ResetConfigInfo(name); }
  bool PrintPage(const std::string& page, bool dialog) override { return print_.PrintPage(page, dialog); }
  void PreviewPage(const std::string& page) override { print_.PreviewPage(page); }
  void PrintPageToPdf(const std::string& page, const std::string& pdf) override { print_.PrintPageToPdf(page, pdf); }

 private:
  TNVPrint print_;
};
