#pragma once
// What the window tests that print share: the platform's printing through the real print
// library, and the text of a PDF it wrote (through pdftotext, keeping the layout).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/nvprintlib.h"
#include "thtmlpageservice.h"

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

inline std::string PdfText(const std::filesystem::path& pdf) {
  std::string text;
  FILE* pipe = ::popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}
