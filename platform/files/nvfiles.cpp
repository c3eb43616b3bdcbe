// The file tool stand-in: whole text files read and written byte for byte.
#include "nvplatform/nvfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(char* err, int errLen, const std::string& text) {
  if (err != nullptr && errLen > 0) {
    std::strncpy(err, text.c_str(), errLen - 1);
    err[errLen - 1] = '\0';
  }
  return -1;
}

std::string& AppName() {
  static std::string name;
  return name;
}

}  // namespace

int NVFilesInit(const char* appName, void*, char* err, int errLen) {
  if (appName == nullptr) return Fail(err, errLen, "NVFilesInit: null application name");
  AppName() = appName;
  return 0;
}

int NVFilesReadText(const char* path, char** text, char* err, int errLen) {
  if (path == nullptr || text == nullptr) return Fail(err, errLen, "NVFilesReadText: null argument");
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return Fail(err, errLen, std::string("read file error:") + path);
  std::string content;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Fail(err, errLen, std::string("read file error:") + path);
  *text = static_cast<char*>(std::malloc(content.size() + 1));
  if (*text == nullptr) return Fail(err, errLen, "Out of memory");
  std::memcpy(*text, content.data(), content.size());
  (*text)[content.size()] = '\0';
  return 0;
}

int NVFilesWriteText(const char* path, const char* text, char* err, int errLen) {
  if (path == nullptr || text == nullptr) return Fail(err, errLen, "NVFilesWriteText: null argument");
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return Fail(err, errLen, std::string("write file error:") + path);
  size_t size = std::strlen(text);
  bool complete = std::fwrite(text, 1, size, file) == size;
  complete = std::fclose(file) == 0 && complete;
  return complete ? 0 : Fail(err, errLen, std::string("write file error:") + path);
}

void NVFilesFree(char* text) { std::free(text); }
