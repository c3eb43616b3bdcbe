#pragma once
// TFakeBank: the test double of a factoring window's surroundings. It is the window's form
// services (host messages, message boxes, questions and date pickers recorded and answered as
// TTestFormServices does) and its factoring host: transactions are answered from record-set
// files of tests/factoring/golden/ (or texts, or refusals) that the test names per transaction
// code, every request is kept, and the parameter store holds the client's real tables.
//
//   TFakeBank bank;
//   bank.Answer("NTFCTCTL", "ntfctctl.txt");
//   TReceiveDetailQueryFrm window(nullptr, &bank);
//   ... press btnQry ...
//   EXPECT_EQ(bank.RequestRecord("NTRCVINF", "NTFTSQRYX").at("SELNBR"), "E0755001");
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nviniplus.h"
#include "params/tsysproperty.h"
#include "tests/framework/testformservices.h"
#include "tests/params/memoryparamstore.h"

class TFakeBank : public TTestFormServicesOf<TFactoringFormServices> {
 public:
  struct Exchanged {
    std::string code;
    NVIniPlus request;
  };

  TFakeBank();

  // Answers every request of `code` with the record-set text of golden/<file> (GBK).
  void Answer(const std::string& code, const std::string& file);
  // Answers every request of `code` with `text` (record-set text, GBK).
  void AnswerText(const std::string& code, const std::string& text);
  // Answers `code` in pages (record-set texts, GBK): a page that goes on carries
  // [CLTDALCOD] DALCOD=Y; the last page answers every further request.
  void AnswerPages(const std::string& code, std::vector<std::string> pages);
  // Answers the requests of `code` whose first input record has `field` = `value` from
  // golden/<file>, before any answer for the code as a whole.
  void AnswerWhen(const std::string& code, const std::string& field, const std::string& value, const std::string& file);
  // Refuses every request of `code` with the bank's error `text`.
  void Fail(const std::string& code, const std::string& text);

  // The requests of `code`, in order sent.
  std::vector<NVIniPlus> Requests(const std::string& code) const;
  // Record `index` of `section` of the last request of `code`; empty when there is none.
  NVProperty RequestRecord(const std::string& code, const std::string& section, size_t index = 0) const;

  // The user's permission records (SYS:USER:VPAUTY); the demo operator's by default.
  NVPropertyVector permissions;
  long serverTimeDifference = 0;
  NVProperty corp;
  // Every exchange, in order; and every text shown through ShowError.
  std::vector<Exchanged> exchanged;
  std::vector<NVString> errors;
  // Runs before each page of an exchange is answered, with the page's number from 1 (a test
  // presses keys there, as a user would while the window waits).
  std::function<void(int page)> beforePage;
  // Runs before each exchange is answered (after it was recorded): a test looks at the window
  // while the request is out, or throws to stand for a connection lost after the bank took it.
  std::function<void(const std::string& code, const NVIniPlus& request)> onExchange;
  // The user's drafts by name; `draftsWritable` false stands for a store that cannot keep them.
  std::map<std::string, NVString> drafts;
  bool draftsWritable = true;

  // TFactoringHost
  void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) override;
  TSysProperty& Props() override { return props_; }
  NVPropertyVector Permissions() override { return permissions; }
  long ServerTimeDifference() override { return serverTimeDifference; }
  void ShowError(const NVString& text) override { errors.push_back(text); }
  NVProperty CorpRecord() override { return corp; }
  bool ReadDraft(const std::string& name, NVString& text) override;
  bool WriteDraft(const std::string& name, const NVString& text) override;
  void RemoveDraft(const std::string& name) override { drafts.erase(name); }

  // The windows' pages: the build's templates (client/Template), page files in `pageDir`, texts
  // from the resource catalogue of the build, printing through `printer` (none unless set).
  std::unique_ptr<THtmlPageService> PageService() override;
  // The build's file tool (libnvfiles.so), without encryption.
  TFileTool FileTool() override;
  std::string pageDir;
  std::shared_ptr<TPagePrinter> printer;

  // A GBK text of the golden folder.
  static std::string ReadGolden(const std::string& file);
  // UTF-8 to GBK, for readable test sources.
  static std::string Gbk(const std::string& utf8);

 private:
  struct Reply {
    bool ok = true;
    std::vector<std::string> texts;  // the pages, or the error text
  };
  struct ConditionalReply {
    std::string code, field, value;
    Reply reply;
  };
  const Reply* FindReply(const std::string& code, const NVIniPlus& request) const;
  std::map<std::string, Reply> replies_;
  std::vector<ConditionalReply> conditional_;
  MemoryParamStore store_;
  TSysProperty props_{store_, nullptr, "."};
};
