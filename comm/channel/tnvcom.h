#pragma once
// TNVCom: the module's only road to the bank host. It binds the communication library
// libnvcom.so by ordinal, checks and serialises request record sets, makes sure the user may
// sign, sends under a transaction code, logs the exchange, tells the host main window after
// every exchange (message 1260), turns every failure into TException and parses the answer.
//
// Every operation throws TException on failure; nothing is reported as success unless the
// library returned a result. Texts handed out by the library are copied and given back to
// ordinal 5 at once.
#include <cstdint>
#include <memory>
#include <string_view>

#include "comm/channel/exchangefailure.h"
#include "formats/nviniplus.h"
#include "formats/nvproperty.h"
#include "formats/texception.h"
#include "nvcom/nvcom.h"

class TIni;
class TIniPlus;
class TNVComHost;

class TNVCom {
 public:
  // Binds the library behind `handle` (a dlopen handle) with Init; `host` must outlive the
  // channel.
  TNVCom(void* handle, TNVComHost& host);
  virtual ~TNVCom();
  TNVCom(const TNVCom&) = delete;
  TNVCom& operator=(const TNVCom&) = delete;

  // Looks the entry points up by ordinal; a missing required one throws "NVFR036". Records
  // the calling thread as owner.
  void Init(void* handle);

  // Prepares the library for the calling thread (ordinal 29) on behalf of the owner thread, or
  // of `threadId`; throws with the library's text (up to 127 bytes) when refused.
  void InitThreadGlobalData();
  void InitThreadGlobalData(std::uint32_t threadId);

  // The last exchange's transfer speed in bytes per second as "12.3KB"; empty when unknown.
  NVString GetSpeed() const;
  void SetSpeed(std::int32_t speed) { speed_ = speed; }
  std::uint32_t OwnerThread() const { return ownerThread_; }

  // The core exchange (ordinal 22, or 35 where the library has it): signing-password check,
  // session check, log, send; message 1260 to the host main window after the library answered,
  // success or failure. A failure is a TExchangeFailure (exchangefailure.h) with the library's
  // error text and where the request got to (reported by ordinal 35, else read from the text);
  // "FSSC019"/"FSSC020" in it marks the session as timed out.
  void Comm(int type, const NVString& code, const NVString& request, NVString& answer, bool flag);
  // Record-set forms: character check, serialise, core exchange, then the answer must be a
  // non-empty, complete record-set text (otherwise a TExchangeFailure: the bank may have done it).
  void Comm(int type, const NVString& code, NVIniPlus& request, NVIniPlus& answer);
  void Comm(int type, const NVString& code, NVIniPlus& request, NVIniPlus& answer, bool flag);
  void Comm(int type, const NVString& code, TIniPlus& request, TIniPlus& answer);
  void Comm(int type, const NVString& code, TIniPlus& request, TIniPlus& answer, bool flag);
  // As Comm, the request and answer texts carried in Base64.
  void CommBase64(int type, const NVString& code, const NVString& request, NVString& answer);
  void CommBase64(int type, const NVString& code, const NVString& request, NVString& answer, bool flag);

  // The less used operations: each passes its texts to its ordinal and copies back the text.
  void CommString(int type, const NVString& code, const NVString& request, NVString& answer);  // 26
  void Com(int type, const NVString& code, const NVString& request, NVString& answer);         // 13
  void CofaceCom(const NVString& code, const NVString& request, NVString& answer);             // 25
  void CofaceCom(const NVString& code, const NVIniPlus& request, NVIniPlus& answer);           // 25
  void HttpCom(const NVString& url, const NVString& body, NVString& answer);                   // 7
  void RequestUrl(const NVString& url, NVString& answer);                                      // 7
  void TestCom(const NVString& url, NVString& answer);                                         // 21
  void GetIni(const NVString& name, TIni& ini);                                                // 11
  void GetFile(const NVString& name, NVString& text, bool flag);                               // 11
  void GetCert(const NVString& kind, NVString& answer);                                        // 14
  void GetDoubleCert(NVString& answer);                                                        // 14
  void CertLogin(const NVString& request, NVString& answer);                                   // 15
  void SetCertRelation(const NVString& request, NVString& answer);                             // 16
  bool NeedRenewCert(const NVString& request);                                                 // 30
  void DataToProperty(const NVString& name, const NVString& key, NVProperty& record);          // 23
  void ReadSvrFiles(const NVString& filter, NVStringVector& names);                            // 27
  void ReadSvrFile(const NVString& name, NVString& content);                                   // 28

  // The signing-password check before a transaction `code`: asks for the certificate password
  // when the code is a key of the system parameter section SIGNEDPRID, unless the login mode
  // or an already checked key makes that unneeded; a cancelled dialog throws "您已取消操作".
  void CheckCertPwd(const NVString& code);

  // Refuses (TException naming the value) a request whose values hold a byte the host cannot
  // take: controls other than TAB/LF/FF/CR, '|', DEL, or a broken GBK pair; and (NVCM007
  // naming the field) a value holding " ;" or a line-break token, which the record-set text
  // cannot carry.
  static void CheckRequestChars(const NVIniPlus& request);
  static bool IsAcceptableValue(std::string_view value);
  static bool HoldsRecordSyntax(std::string_view value);

 private:
  struct Entries;
  int CallTextOp(int ordinal, const NVString& first, const NVString& second, NVString& answer);
  NVString TakeAnswer(char* text);
  // The library's answer to one exchange, released by the library when it goes.
  using LibraryAnswer = std::unique_ptr<char, NVComFree>;
  // One exchange through the library (ordinal 22) with its checks, log line and messages; the
  // answer is read where it lies, so a long page is not copied once more before it is parsed.
  LibraryAnswer Exchange(int type, const NVString& code, const NVString& request, bool flag);
  // Ordinal 35 when bound (setting `delivery`), else 22 (leaving it).
  int Send(int type, const NVString& code, const NVString& request, char** result, char* err, bool flag, int& delivery);
  static TDelivery FailedDelivery(int reported, std::string_view error);
  // Copies and hands back a result of a less used operation; throws the error text on failure.
  void FinishCall(int ok, char* result, const char* err, NVString& answer);
  void ReadRecordSetAnswer(std::string_view text, NVIniPlus& answer) const;
  void AfterExchange();

  TNVComHost& host_;
  std::uint32_t ownerThread_ = 0;
  std::int32_t speed_ = 0;
  void* handle_ = nullptr;
  std::unique_ptr<Entries> entries_;
};

// The module's transaction channel: the process-wide reference that module start-up sets and
// shutdown clears. ModuleNVCom throws TException when no channel is set.
TNVCom& ModuleNVCom();
void SetModuleNVCom(TNVCom* com);
