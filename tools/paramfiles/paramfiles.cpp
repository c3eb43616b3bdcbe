// kx_paramfiles: writes the client's encrypted parameter files from their plain sources.
//
//   kx_paramfiles <source dir> <output dir> <file>...
//
// Each source is UTF-8 text; it is converted to GBK (a character GBK lacks is an error), its
// line ends become CR LF, and it is written enciphered by the crypto library's stream format
// (ordinal 30, under the library's stream key) to the output directory under the same name.
#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "nvcrypt/nvcrypt.h"

extern "C" int nvcrypt_30(const char* file, const char* in, int len);
extern "C" int nvcrypt_40(char* buf, int size);

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf8ToGbk(const std::string& text, const std::string& name) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no UTF-8 to GBK conversion");
  std::string out(text.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1))
    throw std::runtime_error(name + ": not convertible to GBK at byte " + std::to_string(text.size() - inLeft));
  out.resize(out.size() - outLeft);
  return out;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void Convert(const std::filesystem::path& source, const std::filesystem::path& target) {
  const std::string plain = WithCrLf(Utf8ToGbk(ReadFile(source), source.filename().string()));
  if (nvcrypt_30(target.c_str(), plain.data(), static_cast<int>(plain.size())) != 1) {
    char error[256] = {};
    nvcrypt_40(error, sizeof error);
    throw std::runtime_error(target.string() + ": " + error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: kx_paramfiles <source dir> <output dir> <file>...\n";
    return 2;
  }
  try {
    const std::filesystem::path sourceDir = argv[1];
    const std::filesystem::path outputDir = argv[2];
    std::filesystem::create_directories(outputDir);
    for (int i = 3; i < argc; ++i) Convert(sourceDir / argv[i], outputDir / argv[i]);
  } catch (const std::exception& e) {
    std::cerr << "kx_paramfiles: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
