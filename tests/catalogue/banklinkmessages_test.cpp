// The bank link's failures reach the user through the message catalogue: every code the link can
// return has its text in every language, and a real failure of the link reads in the user's
// language with the link's detail (the bank's address) kept.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "cataloguefixture.h"
#include "nvplatform/banklink.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "tests/comm/deadport.h"

namespace {

TCatalogueContext BuiltContext() {
  TCatalogueContext context;
  context.commonAppData = [] { return std::string(KX_BINARY_DIR) + "/share"; };
  context.registryValue = [](const std::string&, const std::string&) { return std::string(); };
  return context;
}

// The failure codes a library's sources name (NVBL: the bank link, NVCO: the communication
// library), so a code added there without its texts fails here.
std::set<std::string> CodesIn(const std::string& folder, const std::string& prefix) {
  const std::regex code("\"(" + prefix + "[0-9]{3})\"");
  std::set<std::string> codes;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KX_SOURCE_DIR) + "/" + folder)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it) codes.insert((*it)[1]);
  }
  return codes;
}

TEST(BankLinkMessages, EveryCodeTheLinkAndTheCommunicationLibraryReturnHasItsTextInEveryLanguage) {
  std::set<std::string> codes = CodesIn("platform/banklink", "NVBL");
  ASSERT_TRUE(codes.contains("NVBL010")) << "the link's sources were not read";
  ASSERT_TRUE(codes.contains("NVBL036"));
  const std::set<std::string> com = CodesIn("platform/com", "NVCO");
  ASSERT_TRUE(com.contains("NVCO001") && com.contains("NVCO011"))
      << "the communication library's sources were not read";
  codes.insert(com.begin(), com.end());
  TResourceCatalogue catalogue(BuiltContext());
  for (const std::string& code : codes)
    for (int charset : {936, 950, 437})
      EXPECT_NE(catalogue.GetResource(code, charset, TResourceCatalogue::kClientMessage, false), code)
          << code << " has no text in " << charset;
}

TEST(BankLinkMessages, AFailedConnectionReadsInTheUsersLanguageWithTheBanksAddress) {
  const std::string target = "http://127.0.0.1:" + std::to_string(DeadPort());
  char err[512] = {};
  ASSERT_EQ(nvbank_configure(target.c_str(), err, sizeof err), 1) << err;
  char* answer = nullptr;
  ASSERT_EQ(nvbank_transact("NTQRYFCT", "[NTQRYFCTX]\r\n", &answer, err, sizeof err), 0);
  const std::string failure = err;
  ASSERT_EQ(failure.substr(0, 7), "NVBL010") << failure;

  TResourceCatalogue catalogue(BuiltContext());
  EXPECT_EQ(catalogue.GetMessage(failure, 936, false), Gbk("无法连接银行（" + target + "）。"));
  EXPECT_EQ(catalogue.GetMessage(failure, 950, false), Big5("無法連線銀行（" + target + "）。"));
  EXPECT_EQ(catalogue.GetMessage(failure, 437, false), "Cannot connect to the bank at " + target + ".");
}

}  // namespace
