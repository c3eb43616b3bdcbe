// nvtext page: a template file and a record set in, the page the client shows out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Holds the child's standard output and its exit code. status stays -1 if the process could not be
// started or did not exit normally.
struct Result {
  std::string out;
  int status = -1;
};

// Runs the page command of the built nvtext binary through a shell. Input goes through a temporary
// file named by the process id, and stderr is discarded. All of stdout is read until end of file
// before pclose yields the wait status.
Result RunPage(const std::string& args, const std::string& input) {
  const fs::path in = fs::temp_directory_path() / ("kx_nvtext_page_" + std::to_string(::getpid()) + ".in");
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      std::string(KX_BINARY_DIR) + "/bin/nvtext page " + args + " < " + in.string() + " 2>/dev/null";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  fs::remove(in);
  return result;
}

// With the default code page the page gets a gb2312 declaration, and {NVMF132} is replaced by its
// GBK text. With --codepage 437 the page is declared UTF-8 and the text is English. A template
// without a head, a missing template and an unreadable code page each make the command exit with
// 1.
TEST(NvtextPageTest, ComposesThroughTheServiceInTheCodePageAskedFor) {
  const fs::path dir = fs::temp_directory_path() / ("kx_nvtext_page_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "t.html", std::ios::binary)
      << "<html><head></head><body>{NVMF132}$A$<%VP%>[$N$]<%VP:END%></body></html>";
  std::ofstream(dir / "nohead.html", std::ios::binary) << "<body>$A$</body>";
  const std::string input = "[RECORD]\r\nA=<b>x</b> ;\r\n[LINES]\r\nN=1 ;\r\nN=2 ;\r\n";

  Result gbk = RunPage((dir / "t.html").string(), input);
  EXPECT_EQ(gbk.status, 0);
  EXPECT_EQ(gbk.out,
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" /></head>"
            "<body>\xB2\xD9\xD7\xF7\xD4\xB1\xA3\xBA&lt;b&gt;x&lt;/b&gt;[1][2]</body></html>");
  Result english = RunPage((dir / "t.html").string() + " --codepage 437", input);
  EXPECT_EQ(english.status, 0);
  EXPECT_NE(english.out.find("charset=UTF-8\" /></head><body>Operator: &lt;b&gt;"), std::string::npos) << english.out;

  EXPECT_EQ(RunPage((dir / "nohead.html").string(), input).status, 1);
  EXPECT_EQ(RunPage((dir / "missing.html").string(), input).status, 1);
  EXPECT_EQ(RunPage((dir / "t.html").string() + " --codepage x", input).status, 1);
  fs::remove_all(dir);
}

}  // namespace
