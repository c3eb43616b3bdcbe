#pragma once
// The text of a PDF file as pdftotext reads it (UTF-8, keeping the layout); empty when it cannot
// be read.
#include <cstdio>
#include <filesystem>
#include <string>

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
