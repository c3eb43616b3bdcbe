/*
 * Stands in for the bank on the client's exchange path. Each exchange is recorded first and handed
 * to an optional hook; the hook may throw or change the replies. A reply is then chosen,
 * conditional ones first and then the one set for the code, and fed page by page through the
 * channel's paging loop. It also builds the host, system and international parameter sources from
 * files, converts text to GBK, keeps drafts in memory, and provides a page service and the file
 * tool library.
 */
#include "fakebank.h"

#include <dlfcn.h>

#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "comm/channel/sdkcall.h"
#include "formats/texception.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "shell/core/textcatalogue.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo operator's permissions: three modes, each as operator.
NVPropertyVector OperatorPermissions() {
  NVPropertyVector records;
  // Each mode becomes one record allowing the business as operator (BUSOPR "Y") but not as
  // approver (BUSAUT "N"), with the mode's name in GBK.
  const char* modes[][2] = {{"EXP01", "出口双保理模式"}, {"EXP02", "出口单保理模式"}, {"IMP01", "进口保理模式"}};
  for (const auto& mode : modes)
    records.push_back({{"BUSCOD", "N33010"},
                       {"BUSMOD", mode[0]},
                       {"MODALS", TFakeBank::Gbk(mode[1])},
                       {"OPRSTP", "BUSOPR"},
                       {"BUSOPR", "Y"},
                       {"BUSAUT", "N"}});
  return records;
}

}  // namespace

TFakeBank::TFakeBank() : permissions(OperatorPermissions()) {
  TIni host;
  host.LoadFromStream(ReadGolden("newhostparam.ini"));
  props_.SetNewHostParam(host);
  TIni sys;
  // The parameter sources are UTF-8; the client reads them in GBK, as the build writes them.
  sys.LoadFromStream(Gbk(ReadFile(std::string(KX_RESOURCE_DIR) + "/params/sysparam.ini")));
  props_.SetSysParam(sys);
  TIniPlus lc;
  lc.LoadStream(Gbk(ReadFile(std::string(KX_RESOURCE_DIR) + "/params/international.ini")));
  props_.SetLC(lc);
}

std::string TFakeBank::ReadGolden(const std::string& file) { return ReadFile(std::string(KX_GOLDEN_DIR) + "/" + file); }

std::string TFakeBank::Gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // UTF-8 never takes fewer bytes than GBK for the same text (ASCII 1 to 1, Chinese 3 to 2), so
  // twice the input plus four is room enough. The unused tail is cut off after conversion.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Any character GBK cannot hold makes iconv return -1, and the whole conversion then fails
  // instead of returning partial text.
  if (done == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to GBK: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

void TFakeBank::Answer(const std::string& code, const std::string& file) { AnswerText(code, ReadGolden(file)); }

// Setting an answer replaces any earlier answer or failure for the same code.
void TFakeBank::AnswerText(const std::string& code, const std::string& text) { replies_[code] = Reply{true, {text}}; }

void TFakeBank::AnswerPages(const std::string& code, std::vector<std::string> pages) {
  replies_[code] = Reply{true, std::move(pages)};
}

void TFakeBank::AnswerWhen(const std::string& code, const std::string& field, const std::string& value,
                           const std::string& file) {
  // Conditional answers are kept in order and never replaced, so an earlier one with the same
  // code, field and value wins.
  conditional_.push_back({code, field, value, Reply{true, {ReadGolden(file)}}});
}

const TFakeBank::Reply* TFakeBank::FindReply(const std::string& code, const NVIniPlus& request) const {
  // A conditional answer matches when the first record of any section of the request has the field
  // at the value; otherwise the answer set for the code is used, and null means none was set.
  for (const auto& candidate : conditional_) {
    if (candidate.code != code) continue;
    for (const auto& [section, records] : request)
      if (!records.empty() && FieldOf(records.front(), candidate.field) == candidate.value) return &candidate.reply;
  }
  auto it = replies_.find(code);
  return it == replies_.end() ? nullptr : &it->second;
}

void TFakeBank::Fail(const std::string& code, const std::string& text) { replies_[code] = Reply{false, {text}}; }

void TFakeBank::Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) {
  // The request is recorded before the hook runs, so an exchange the hook makes fail still counts
  // among the requests.
  exchanged.push_back({code, request});
  // The hook runs before the reply is looked up, so replies it sets during the call are used for
  // this very exchange.
  if (onExchange) onExchange(code, request);
  const Reply* found = FindReply(code, request);
  if (found == nullptr) throw TException("TFakeBank: no answer for " + code);
  const Reply& reply = *found;
  if (!reply.ok) throw TException(reply.texts.front());
  // Through the channel's own paging loop, so that windows see their pages as with the bank.
  size_t next = 0;
  SdkCallPages(code, request, answer, [&](NVIniPlus&, NVIniPlus& page) {
    if (beforePage) beforePage(static_cast<int>(next) + 1);
    page.clear();
    // Page n, counted from zero, uses the n-th text; once the texts run out, the last one is
    // repeated for every later page.
    page.FromText(reply.texts[std::min(next, reply.texts.size() - 1)]);
    ++next;
  });
}

std::vector<NVIniPlus> TFakeBank::Requests(const std::string& code) const {
  std::vector<NVIniPlus> found;
  for (const auto& entry : exchanged)
    if (entry.code == code) found.push_back(entry.request);
  return found;
}

NVProperty TFakeBank::RequestRecord(const std::string& code, const std::string& section, size_t index) const {
  // Only the newest exchange of the code is consulted: if it lacks the section or the index, the
  // result is empty even when an older request had it.
  for (auto it = exchanged.rbegin(); it != exchanged.rend(); ++it) {
    if (it->code != code) continue;
    auto sectionIt = it->request.find(section);
    if (sectionIt == it->request.end() || sectionIt->second.size() <= index) return {};
    return sectionIt->second[index];
  }
  return {};
}

std::unique_ptr<THtmlPageService> TFakeBank::PageService() {
  TPageServiceContext context;
  context.templateDir = KX_TEMPLATE_DIR;
  // An empty page directory falls back to the build's default one.
  context.pageDir = pageDir.empty() ? std::string(KX_PAGE_DIR) : pageDir;
  context.codePage = charset;
  context.message = [](const std::string& code) { return CatalogueMessage(code, false); };
  context.printer = printer;
  return std::make_unique<THtmlPageService>(std::move(context));
}

bool TFakeBank::ReadDraft(const std::string& name, NVString& text) {
  auto it = drafts.find(name);
  if (it == drafts.end()) return false;
  text = it->second;
  return true;
}

bool TFakeBank::WriteDraft(const std::string& name, const NVString& text) {
  // With drafts not writable, nothing is stored and false is returned.
  if (!draftsWritable) return false;
  drafts[name] = text;
  return true;
}

TFileTool TFakeBank::FileTool() {
  // Loaded once and kept: the tool's functions are bound by address.
  static void* const library = dlopen(KX_NVFILES_PATH, RTLD_NOW);
  if (library == nullptr) throw TException(NVString("NVFT013"));
  return TFileTool(library, nullptr);
}
