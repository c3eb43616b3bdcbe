#pragma once
// TNVPrint: the print service over the client's print library (libnvprint.so, bound by name;
// C signatures in platform/print/include/nvplatform/nvprint.h). Library failures raise TException
// with the library's text; a library lacking an entry point is refused with
// "Get function address failed: <name>".
#include <optional>
#include <string>

#include "formats/texception.h"

class TNVPrint {
 public:
  // Binds the library behind `printHandle` and initialises it with the crypto library's handle.
  TNVPrint(void* printHandle, void* cryptHandle);
  void SetConfigInfo(const std::string& name, const std::string& value) const;
  // The setting's value; nullopt when the platform's default is in force.
  std::optional<std::string> GetConfigInfo(const std::string& name) const;
  void ResetConfigInfo(const std::string& name) const;
  void Setup() const;
  void Preview(const std::string& title, const std::string& text) const;
  // Prints a page file with the print dialog (or straight away); false when the user cancelled.
  bool PrintPage(const std::string& pagePath, bool withDialog) const;
  void PreviewPage(const std::string& pagePath) const;
  void PrintPageToPdf(const std::string& pagePath, const std::string& pdfPath) const;
  void PrintHtmlToPdf(const std::string& title, const std::string& html, const std::string& pdfPath) const;

 private:
  int (*init_)(void*, char*, int) = nullptr;
  int (*setConfig_)(const char*, const char*, char*, int) = nullptr;
  int (*getConfig_)(const char*, char*, int, char*, int) = nullptr;
  int (*resetConfig_)(const char*, char*, int) = nullptr;
  int (*setup_)(char*, int) = nullptr;
  int (*preview_)(const char*, const char*, char*, int) = nullptr;
  int (*printPage_)(const char*, int, char*, int) = nullptr;
  int (*previewPage_)(const char*, char*, int) = nullptr;
  int (*pageToPdf_)(const char*, const char*, char*, int) = nullptr;
  int (*htmlToPdf_)(const char*, const char*, const char*, char*, int) = nullptr;
};
