// nvtext: reads a text on standard input, writes the result on standard output. Errors go to
// standard error with a non-zero exit status.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "base64.h"
#include "nviniplus.h"
#include "recordsetjson.h"
#include "tini.h"
#include "tiniplus.h"
#include "tproperties.h"

namespace {

constexpr const char* kUsage =
    "usage: nvtext VERB [OPTION] < input > output\n"
    "\n"
    "  canon          record-set text through TIniPlus::LoadStream and ToStream\n"
    "  canon --host   record-set text through the NVIniPlus reader and writer\n"
    "  ini-load       TIni::LoadFromStream, then ToString\n"
    "  ini-from       TIni::FromString, then ToString\n"
    "  props          TProperties::LoadFromStream, then ToString (exit 1 when the load fails)\n"
    "  b64enc         Base64 encode the input bytes\n"
    "  b64dec         Base64 decode (exit 1 when the text does not decode)\n"
    "  json           record-set text to JSON (GBK texts become UTF-8)\n"
    "  from-json      JSON back to record-set text (UTF-8 texts become GBK)\n"
    "  --help         this text\n";

std::string ReadAll() {
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  return text;
}

int Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "nvtext: cannot write the output\n");
    return 1;
  }
  return 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "nvtext: %s\n", message.c_str());
  return 1;
}

int Canon(bool host) {
  const std::string text = ReadAll();
  if (host) {
    NVIniPlus set;
    set.FromText(text);
    return Write(set.ToText());
  }
  TIniPlus set;
  set.LoadStream(text);
  return Write(set.ToStream());
}

int Ini(bool fromString) {
  TIni ini;
  const std::string text = ReadAll();
  if (fromString) {
    ini.FromString(text);
  } else {
    ini.LoadFromStream(text);
  }
  return Write(ini.ToString());
}

int Props() {
  TProperties props;
  if (!props.LoadFromStream(std::string_view(ReadAll())))
    return Fail("the property text does not load (a line without '=')");
  return Write(props.ToString());
}

int Base64Decode() {
  std::string bytes;
  if (!Base64::TryDecode(ReadAll(), bytes)) return Fail("the text is not valid Base64");
  return Write(bytes);
}

int ToJson() {
  TIniPlus set;
  set.LoadStream(ReadAll());
  std::string json, error;
  if (!RecordSetToJson(set.Sections(), json, error)) return Fail(error);
  return Write(json);
}

int FromJson() {
  NVIniPlus set;
  std::string error;
  if (!JsonToRecordSet(ReadAll(), set, error)) return Fail(error);
  return Write(set.ToText());
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view verb = argv[1];
  const std::string_view option = argc > 2 ? argv[2] : "";
  const bool extra = argc > (verb == "canon" && option == "--host" ? 3 : 2);
  if (verb == "--help" || verb == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (extra) return Fail("unexpected argument \"" + std::string(argv[argc - 1]) + "\"; see nvtext --help");
  if (verb == "canon") return Canon(option == "--host");
  if (verb == "ini-load") return Ini(false);
  if (verb == "ini-from") return Ini(true);
  if (verb == "props") return Props();
  if (verb == "b64enc") return Write(Base64::Encode(ReadAll()));
  if (verb == "b64dec") return Base64Decode();
  if (verb == "json") return ToJson();
  if (verb == "from-json") return FromJson();
  return Fail("unknown verb \"" + std::string(verb) + "\"; see nvtext --help");
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
