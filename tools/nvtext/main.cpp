// nvtext: reads a text on standard input, writes the result on standard output. Errors go to
// standard error with a non-zero exit status.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "formats/base64.h"
#include "formats/nviniplus.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "formats/tproperties.h"
#include "page.h"
#include "recordsetjson.h"

namespace {

// Printed to standard error with exit status 2 when no verb is given, and to standard output with
// status 0 for --help or -h.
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
    "  page TEMPLATE [--codepage N]\n"
    "                 the page the client shows for TEMPLATE (a GBK template file): section RECORD\n"
    "                 holds the page record, section LINES the lines of its repeated blocks;\n"
    "                 N is 936 (default), 950 or another code page (the page is then UTF-8)\n"
    "  --help         this text\n";

// Appends 64 KiB chunks until fread returns 0, so end of input and a read error both end the text.
// Bytes are kept exactly as read, with no newline handling.
std::string ReadAll() {
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  return text;
}

// The flush is part of the check, so a failure still held in the buffer is reported. Returns the
// exit status (0 or 1) for callers to return directly.
int Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "nvtext: cannot write the output\n");
    return 1;
  }
  return 0;
}

// Always returns 1, so each verb can end with return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "nvtext: %s\n", message.c_str());
  return 1;
}

// Both branches read the whole input first. With --host the text goes through NVIniPlus FromText
// and ToText, otherwise through TIniPlus LoadStream and ToStream.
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
  // The temporary from ReadAll lives until the end of the full expression, so the string_view
  // stays valid while LoadFromStream runs.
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
  // json reads through TIniPlus, while from-json writes its result through NVIniPlus text.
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

int Page(int argc, char** argv) {
  // argv[2] is the template path; --codepage is accepted only as the exact pair at argv[3] and
  // argv[4].
  if (argc < 3) return Fail("page needs a template file; see nvtext --help");
  int codePage = 936;
  if (argc == 5 && std::string_view(argv[3]) == "--codepage") {
    const std::string_view number = argv[4];
    // Only one to five digits are accepted, so stoi cannot overflow: "99999" passes, while
    // "123456" and "-1" are refused.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string_view::npos)
      return Fail("--codepage takes a number, e.g. 936");
    codePage = std::stoi(std::string(number));
  } else if (argc != 3) {
    // Reached with four arguments, or with five whose third is not --codepage; the message names
    // the last argument.
    return Fail("unexpected argument \"" + std::string(argv[argc - 1]) + "\"; see nvtext --help");
  }
  std::string page, warning, error;
  if (!ComposeTemplatePage(argv[2], codePage, ReadAll(), page, warning, error)) return Fail(error);
  // A warning leaves the exit status at 0, and the page is still written.
  if (!warning.empty()) std::fprintf(stderr, "nvtext: %s\n", warning.c_str());
  return Write(page);
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view verb = argv[1];
  const std::string_view option = argc > 2 ? argv[2] : "";
  // canon --host allows three arguments and every other verb two. "nvtext canon --host" is not
  // extra; "nvtext json x" and "nvtext canon --foo" are.
  const bool extra = argc > (verb == "canon" && option == "--host" ? 3 : 2);
  // Tested before extra, so help ignores any further arguments.
  if (verb == "--help" || verb == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // page checks its own arguments, so it is dispatched before the extra test.
  if (verb == "page") return Page(argc, argv);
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
