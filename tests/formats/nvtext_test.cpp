// nvtext through its executable: each verb with its input on standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Result {
  std::string out;
  int status = -1;
};

// Writes the input to a temporary file, feeds it to the tool through a shell redirect, reads all
// of standard output and then deletes the file.
Result RunNvtext(const std::string& args, const std::string& input) {
  // The process id keeps test processes running side by side from sharing a file; calls within one
  // process run one after another and reuse the same name.
  const auto inputPath = std::filesystem::temp_directory_path() / ("kx_nvtext_" + std::to_string(::getpid()) + ".in");
  // Binary mode keeps CR LF and high bytes exactly as given; the unnamed stream is closed at the
  // end of this statement, so the file is complete before the command runs.
  std::ofstream(inputPath, std::ios::binary) << input;
  // The args are spliced into the shell line unquoted, so "canon --host" reaches the tool as two
  // arguments; stderr is discarded so only stdout is compared.
  const std::string command =
      std::string(KX_BINARY_DIR) + "/bin/nvtext " + args + " < " + inputPath.string() + " 2>/dev/null";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::filesystem::remove(inputPath);
  return result;
}

// The name becomes the suffix of the test's name, so it must be a valid identifier.
struct VerbCase {
  const char* name;
  std::string args;
  std::string input;
  std::string out;
  int status;
};

class Nvtext : public ::testing::TestWithParam<VerbCase> {};

TEST_P(Nvtext, Verb) {
  const VerbCase& c = GetParam();
  const Result r = RunNvtext(c.args, c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
}

// In Canon the empty [A] is kept because another header follows it, while the trailing empty [C]
// is dropped; sections and fields come out sorted and lines end in CR LF. FromJson writes the
// empty object as a " ;" line and the CR LF in "x\r\ny" as the token. FromJsonTooDeep must fail
// with status 1 instead of crashing, which would report -1; brackets inside JSON strings do not
// count toward nesting.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nvtext,
    ::testing::Values(
        VerbCase{"Canon", "canon", "[B]\nZ=1 ;A=\xD6\xD0 ;\n[A]\n[C]\n", "[A]\r\n[B]\r\nA=\xD6\xD0 ;Z=1 ;\r\n", 0},
        VerbCase{"CanonHost", "canon --host", "[B]\n  Z = 1 ;A=2\n[A]\n", "[A]\r\n[B]\r\nA=2 ;Z=1 ;\r\n", 0},
        VerbCase{"IniLoad", "ini-load", "[S]\nk = v\n[E]\n", "[S]\r\nk = v\r\n", 0},
        VerbCase{"IniFrom", "ini-from", "[S]\nk = v\n[E]\n", "[E]\r\n[S]\r\nk=v\r\n", 0},
        VerbCase{"Props", "props", "B=2\nA=1\n", "A=1\r\nB=2\r\n", 0},
        VerbCase{"PropsFailure", "props", "A=1\nbroken\n", "", 1},
        VerbCase{"Base64Encode", "b64enc",
                 std::string("\0\xFF"
                             "A",
                             3),
                 "AP9B", 0},
        VerbCase{"Base64Decode", "b64dec", "QUJD\r\nREVG\n", "ABCDEF", 0},
        VerbCase{"Base64DecodeFailure", "b64dec", "QQ", "", 1},
        VerbCase{"Json", "json", "[S]\nN=\xD6\xD0 ;\n",
                 "{\n  \"S\": [\n    {\n      \"N\": \"\xE4\xB8\xAD\"\n    }\n  ]\n}\n", 0},
        VerbCase{"JsonBadGbk", "json", "[S]\nN=\xFF\xFF ;\n", "", 1},
        VerbCase{"FromJson", "from-json", "{\"S\":[{\"N\":\"\xE4\xB8\xAD\",\"A\":\"x\\r\\ny\"},{}],\"E\":[]}",
                 "[E]\r\n[S]\r\nA=x<+Rx7Ytsc/>y ;N=\xD6\xD0 ;\r\n ;\r\n", 0},
        VerbCase{"FromJsonWrongShape", "from-json", "{\"S\":[{\"N\":1}]}", "", 1},
        VerbCase{"FromJsonMalformed", "from-json", "{\"S\":[", "", 1},
        VerbCase{"FromJsonTooDeep", "from-json", std::string(150000, '[') + std::string(150000, ']'), "", 1},
        VerbCase{"FromJsonBracketsInStrings", "from-json", "{\"S\":[{\"N\":\"" + std::string(100, '[') + "\\\"\"}]}",
                 "[S]\r\nN=" + std::string(100, '[') + "\" ;\r\n", 0},
        VerbCase{"UnknownVerb", "frobnicate", "", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NvtextTool, HelpListsEveryVerb) {
  const Result r = RunNvtext("--help", "");
  EXPECT_EQ(r.status, 0);
  for (const char* verb : {"canon", "--host", "ini-load", "ini-from", "props", "b64enc", "b64dec", "json", "from-json"})
    EXPECT_NE(r.out.find(verb), std::string::npos) << verb;
}

// Passes only if the sample file is already exactly what from-json writes, down to line endings
// and field order.
TEST(NvtextTool, JsonRoundTripOfTheSample) {
  std::ifstream in(std::string(KX_SOURCE_DIR) + "/resources/samples/ntqryfct-answer.txt", std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(in), {}};
  const Result json = RunNvtext("json", sample);
  ASSERT_EQ(json.status, 0);
  const Result back = RunNvtext("from-json", json.out);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out, sample);
}

}  // namespace
