/*
 * Binds the host channel to a dynamically loaded library whose entry points are looked up by
 * ordinal as symbols named nvcom_<n>; a null handle or any missing required entry fails with
 * NVFR036. Record-set exchanges run through Exchange, which checks the certificate password and
 * the session time-out, logs, calls the library, times the transfer for GetSpeed, notifies the
 * main form and turns a failure into a TExchangeFailure carrying its delivery. Exchange uses the
 * entry that reports delivery when the library has it and the older entry otherwise. The NVIniPlus
 * overloads check request characters, and the record-set readers check that the answer is
 * complete. Other text operations go through CallTextOp or FinishCall, which free the library's
 * answer and throw its error text. A module-wide pointer set by SetModuleNVCom serves callers
 * without a channel through ModuleNVCom.
 */
#include "comm/channel/tnvcom.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>

#include "comm/channel/channeltexts.h"
#include "comm/channel/exchangefailure.h"
#include "comm/channel/tnvcomhost.h"
#include "formats/base64.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "nvplatform/hostmsg.h"

namespace {

// Ordinals that Init demands; a library lacking any one of them is rejected.
constexpr std::array<int, 24> kRequired = {1,  2,  5,  8,  11, 13, 14, 15, 16, 17, 18, 19,
                                           21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34};
// Looked up but allowed to be absent, so Get yields a null pointer for them, which Send and
// CallTextOp test before calling.
constexpr std::array<int, 5> kOptional = {7, 20, 30, 31, 35};
// Sizes Entries::at so that ordinal 35 is a valid index; slots not listed above stay null.
constexpr int kMaxOrdinal = 35;

// The kernel thread id, taken at Init as the owner thread that InitThreadGlobalData uses by
// default.
std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

// The library's error text: up to the first NUL, never beyond the buffer.
NVString ErrorText(const char* buffer, size_t size) {
  // strnlen stops at size - 1, so a buffer the library filled without a terminator is still read
  // in bounds; an empty text becomes the generic library-failure text.
  NVString text(buffer, ::strnlen(buffer, size - 1));
  return text.empty() ? NVString(ChannelText::kLibraryFailed) : text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A record-set text ends with its last record separator; anything else lost its tail.
bool EndsCompletely(std::string_view text) { return !text.empty() && text.back() == '\n'; }

}  // namespace

// Raw symbol addresses indexed by ordinal; Get casts one to the function type the caller names, so
// that type must match the export of that ordinal.
struct TNVCom::Entries {
  std::array<void*, kMaxOrdinal + 1> at{};

  template <class F>
  F Get(int ordinal) const {
    return reinterpret_cast<F>(at[ordinal]);
  }
};

TNVCom::TNVCom(void* handle, TNVComHost& host) : host_(host), entries_(std::make_unique<Entries>()) { Init(handle); }

TNVCom::~TNVCom() = default;

void TNVCom::Init(void* handle) {
  // Symbols are gathered into a local table first, so a missing required entry throws before
  // handle_, the entry table or the owner thread change.
  if (handle == nullptr) throw TException("NVFR036");
  Entries found;
  for (int ordinal : kRequired) {
    found.at[ordinal] = ::dlsym(handle, ("nvcom_" + std::to_string(ordinal)).c_str());
    if (found.at[ordinal] == nullptr) throw TException("NVFR036");
  }
  for (int ordinal : kOptional) found.at[ordinal] = ::dlsym(handle, ("nvcom_" + std::to_string(ordinal)).c_str());
  handle_ = handle;
  *entries_ = found;
  ownerThread_ = CurrentThreadId();
}

void TNVCom::InitThreadGlobalData() { InitThreadGlobalData(ownerThread_); }

void TNVCom::InitThreadGlobalData(std::uint32_t threadId) {
  char err[NVCOM_THREAD_ERR_LEN] = {};
  // A zero return throws the error text the library wrote into err.
  if (entries_->Get<NVComThreadInit>(29)(threadId, err) == 0) throw TException(ErrorText(err, sizeof err));
}

NVString TNVCom::GetSpeed() const {
  if (speed_ < 0) return {};
  // speed_ holds bytes per second. For example, 12345 gives 12 and 3, so the text is "12.3KB". A
  // negative value, stored after an exchange too quick to time, gives an empty text.
  return std::to_string(speed_ / 1000) + "." + std::to_string(speed_ % 1000 / 100) + "KB";
}

// Copies and then releases the library-owned text through entry 5; a null pointer gives an empty
// text without a free.
NVString TNVCom::TakeAnswer(char* text) {
  if (text == nullptr) return {};
  NVString copy(text);
  entries_->Get<NVComFree>(5)(text);
  return copy;
}

void TNVCom::AfterExchange() { SendHostMessage(host_.MainForm(), NVMSG_AFTER_EXCHANGE, 0, 0); }

TNVCom::LibraryAnswer TNVCom::Exchange(int type, const NVString& code, const NVString& request, bool flag) {
  CheckCertPwd(code);
  // Checked before anything is sent, so an expired session never reaches the library.
  if (host_.SessionOutOfTime()) throw TException(NVString(ChannelText::kSessionTimedOut));
  host_.LogInfo(NVString(ChannelText::kAboutToSend) + std::to_string(type) + " " + code);

  char* result = nullptr;
  char err[NVCOM_ERR_LEN] = {};
  int delivery = -1;  // not reported by a library without ordinal 35
  const auto started = std::chrono::steady_clock::now();
  // Only the send itself is timed, so the logging and checks before it do not lower the measured
  // speed.
  const int ok = Send(type, code, request, &result, err, flag, delivery);
  const auto elapsed = std::chrono::steady_clock::now() - started;

  if (ok == 0) {
    const NVString error = ErrorText(err, sizeof err);
    NVString line = NVString(ChannelText::kHostError) + error;
    if (result != nullptr) line += NVString(ChannelText::kHostAnswerData) + TakeAnswer(result);
    host_.LogError(line);
    // An error carrying FSSC020 or FSSC019 marks the session out of time, so every later Exchange
    // throws before sending.
    if (Contains(error, "FSSC020") || Contains(error, "FSSC019")) host_.SetSessionOutOfTime();
    AfterExchange();
    // A delivery the library reported decides the failure's kind; without one, the error text is
    // classified by DeliveryOfText.
    throw TExchangeFailure(error, FailedDelivery(delivery, error));
  }
  // Ownership is taken at once, so the answer is freed through entry 5 on every path below,
  // including the throw for a null result.
  LibraryAnswer answer(result, entries_->Get<NVComFree>(5));
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Request plus answer bytes over elapsed seconds, capped at the int32 maximum: 3000 bytes in 0.5
  // s stores 6000, and a zero elapsed time stores -1.
  const double bytes = static_cast<double>(request.size() + (result != nullptr ? std::strlen(result) : 0));
  speed_ = seconds > 0
               ? static_cast<std::int32_t>(std::min(bytes / seconds, double(std::numeric_limits<std::int32_t>::max())))
               : -1;
  AfterExchange();
  // A success without an answer pointer is a library fault, not an empty answer.
  if (result == nullptr) {
    host_.LogError(NVString(ChannelText::kHostError) + NVString(ChannelText::kEmptyAnswer));
    throw TExchangeFailure(NVString(ChannelText::kEmptyAnswer), TDelivery::Unknown);
  }
  return answer;
}

int TNVCom::Send(int type, const NVString& code, const NVString& request, char** result, char* err, bool flag,
                 int& delivery) {
  // The delivery-reporting entry 35 is preferred; without it, entry 22 is called and delivery
  // stays -1.
  if (auto exchange = entries_->Get<NVComExchange>(35))
    return exchange(type, code.c_str(), request.c_str(), result, err, flag ? 1 : 0, &delivery);
  return entries_->Get<NVComTransact>(22)(type, code.c_str(), request.c_str(), result, err, flag ? 1 : 0);
}

TDelivery TNVCom::FailedDelivery(int reported, std::string_view error) {
  switch (reported) {
    case NVCOM_ANSWERED:
      return TDelivery::Refused;
    case NVCOM_NOT_SENT:
      return TDelivery::NotSent;
    case NVCOM_NO_ANSWER:
      return TDelivery::Unknown;
    // Any other report, including -1 when none was given, falls back to reading the error text.
    default:
      return DeliveryOfText(error);
  }
}

void TNVCom::Comm(int type, const NVString& code, const NVString& request, NVString& answer, bool flag) {
  const LibraryAnswer result = Exchange(type, code, request, flag);
  answer.assign(result.get());
}

void TNVCom::ReadRecordSetAnswer(std::string_view text, NVIniPlus& answer) const {
  // Three checks in order: an empty text, a text without its final line break, and a text that
  // parses to no sections; the first one that fails names the problem.
  std::string_view problem;
  if (text.empty()) {
    problem = ChannelText::kEmptyAnswer;
  } else if (!EndsCompletely(text)) {
    problem = ChannelText::kCutShort;
  } else {
    answer.FromText(text);
    if (answer.empty()) problem = ChannelText::kNotRecordSet;
  }
  if (problem.empty()) return;
  // Cleared so the caller never sees a partly parsed answer.
  answer.clear();
  host_.LogError(NVString(ChannelText::kHostError) + NVString(problem));
  // The bank answered, but nothing usable: what it did is unknown.
  throw TExchangeFailure(NVString(problem), TDelivery::Unknown);
}

void TNVCom::Comm(int type, const NVString& code, NVIniPlus& request, NVIniPlus& answer) {
  Comm(type, code, request, answer, false);
}

void TNVCom::Comm(int type, const NVString& code, NVIniPlus& request, NVIniPlus& answer, bool flag) {
  // Checked before Exchange, so a refused request never reaches the password prompt or the
  // library.
  CheckRequestChars(request);
  const LibraryAnswer text = Exchange(type, code, request.ToText(), flag);
  ReadRecordSetAnswer(text.get(), answer);
}

void TNVCom::Comm(int type, const NVString& code, TIniPlus& request, TIniPlus& answer) {
  Comm(type, code, request, answer, false);
}

void TNVCom::Comm(int type, const NVString& code, TIniPlus& request, TIniPlus& answer, bool flag) {
  const LibraryAnswer result = Exchange(type, code, request.ToStream(), flag);
  const std::string_view text(result.get());
  NVIniPlus checked;
  // Parsed into a throwaway NVIniPlus only to run the completeness checks; the TIniPlus answer is
  // then loaded from the same text, which result still owns.
  ReadRecordSetAnswer(text, checked);
  answer.LoadStream(text, flag);
}

void TNVCom::CommBase64(int type, const NVString& code, const NVString& request, NVString& answer) {
  CommBase64(type, code, request, answer, false);
}

void TNVCom::CommBase64(int type, const NVString& code, const NVString& request, NVString& answer, bool flag) {
  NVString encoded;
  Comm(type, code, Base64::Encode(request), encoded, flag);
  answer = Base64::Decode(encoded);
  // A non-empty encoded answer that decodes to nothing is reported as not a record set.
  if (answer.empty() && !encoded.empty()) throw TException(NVString(ChannelText::kNotRecordSet));
}

void TNVCom::FinishCall(int ok, char* result, const char* err, NVString& answer) {
  // The library's answer is freed before the error is thrown; answer is assigned only on success
  // and otherwise keeps its old value.
  NVString text = TakeAnswer(result);
  if (ok == 0) throw TException(ErrorText(err, NVCOM_ERR_LEN));
  answer = std::move(text);
}

int TNVCom::CallTextOp(int ordinal, const NVString& first, const NVString& second, NVString& answer) {
  auto op = entries_->Get<NVComTextOp>(ordinal);
  // A missing optional entry throws a not-offered error that names the ordinal, for example 30 for
  // NeedRenewCert.
  if (op == nullptr) throw TException(NVString(ChannelText::kNotOffered) + " " + std::to_string(ordinal));
  char* result = nullptr;
  char err[NVCOM_ERR_LEN] = {};
  const int ok = op(first.c_str(), second.c_str(), &result, err);
  FinishCall(ok, result, err, answer);
  return ok;
}

void TNVCom::CommString(int type, const NVString& code, const NVString& request, NVString& answer) {
  char* result = nullptr;
  char err[NVCOM_ERR_LEN] = {};
  const int ok = entries_->Get<NVComText>(26)(type, code.c_str(), request.c_str(), &result, err);
  FinishCall(ok, result, err, answer);
}

void TNVCom::Com(int type, const NVString& code, const NVString& request, NVString& answer) {
  char* result = nullptr;
  char err[NVCOM_ERR_LEN] = {};
  const int ok = entries_->Get<NVComText>(13)(type, code.c_str(), request.c_str(), &result, err);
  FinishCall(ok, result, err, answer);
}

void TNVCom::CofaceCom(const NVString& code, const NVString& request, NVString& answer) {
  CallTextOp(25, code, request, answer);
}

void TNVCom::CofaceCom(const NVString& code, const NVIniPlus& request, NVIniPlus& answer) {
  CheckRequestChars(request);
  NVString text;
  CallTextOp(25, code, request.ToText(), text);
  ReadRecordSetAnswer(text, answer);
}

void TNVCom::HttpCom(const NVString& url, const NVString& body, NVString& answer) { CallTextOp(7, url, body, answer); }

void TNVCom::RequestUrl(const NVString& url, NVString& answer) { CallTextOp(7, url, {}, answer); }

void TNVCom::TestCom(const NVString& url, NVString& answer) { CallTextOp(21, url, {}, answer); }

void TNVCom::GetIni(const NVString& name, TIni& ini) {
  NVString text;
  GetFile(name, text, true);
  ini.LoadFromStream(text);
}

void TNVCom::GetFile(const NVString& name, NVString& text, bool flag) {
  char* result = nullptr;
  char err[NVCOM_ERR_LEN] = {};
  const int ok = entries_->Get<NVComGetFile>(11)(name.c_str(), flag ? 1 : 0, &result, err);
  FinishCall(ok, result, err, text);
}

void TNVCom::GetCert(const NVString& kind, NVString& answer) { CallTextOp(14, kind, {}, answer); }

void TNVCom::GetDoubleCert(NVString& answer) { CallTextOp(14, "double", {}, answer); }

void TNVCom::CertLogin(const NVString& request, NVString& answer) { CallTextOp(15, request, {}, answer); }

void TNVCom::SetCertRelation(const NVString& request, NVString& answer) { CallTextOp(16, request, {}, answer); }

bool TNVCom::NeedRenewCert(const NVString& request) {
  NVString answer;
  CallTextOp(30, request, {}, answer);
  // True only for the exact answer "Y".
  return answer == "Y";
}

void TNVCom::DataToProperty(const NVString& name, const NVString& key, NVProperty& record) {
  NVString answer;
  CallTextOp(23, name, key, answer);
  TIniPlus::ParseString(answer, record);
}

void TNVCom::ReadSvrFiles(const NVString& filter, NVStringVector& names) {
  NVString answer;
  CallTextOp(27, filter, {}, answer);
  names.clear();
  // Splits the answer on LF, dropping a trailing CR and any empty line: "a\r\n\nb" gives "a" and
  // "b".
  size_t start = 0;
  while (start < answer.size()) {
    size_t end = answer.find('\n', start);
    if (end == NVString::npos) end = answer.size();
    NVString line = answer.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(std::move(line));
    start = end + 1;
  }
}

void TNVCom::ReadSvrFile(const NVString& name, NVString& content) { CallTextOp(28, name, {}, content); }

void TNVCom::CheckCertPwd(const NVString& code) {
  // No password is asked for a code login without a certificate, nor once the context records a
  // check and a key number is set, nor for codes absent from SIGNEDPRID; any answer other than
  // mrOk cancels the exchange.
  const bool codeLogin = host_.ContextText("SYS:LOGIN:EWM") == "Y" && !host_.CertificateInUse();
  if (codeLogin) return;
  if (host_.ContextHasKey("SYS:APP:CERTHASCHECK") && !host_.KeyNo().empty()) return;
  const NVProperty signedCodes = host_.SysParam("SIGNEDPRID");
  if (!signedCodes.contains(code)) return;
  if (host_.AskCertPassword() != "mrOk") throw TException(NVString(ChannelText::kCancelled));
}

bool TNVCom::IsAcceptableValue(std::string_view value) {
  // Single bytes must be printable ASCII other than '|', or one of tab, LF, FF and CR. A byte from
  // 0x81 to 0xFE starts a pair whose trail byte must be in 0x40-0x7E or 0x80-0xFE, so 0x81
  // followed by 0x7F is refused, as is a lead byte at the very end.
  for (size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x80) {
      const bool printable = byte >= 0x20 && byte <= 0x7E && byte != '|';
      const bool allowedControl = byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
      if (!printable && !allowedControl) return false;
      continue;
    }
    if (byte < 0x81 || byte > 0xFE || i + 1 >= value.size()) return false;
    // The trail byte is consumed here, so the loop's own increment moves on to the next character.
    const auto trail = static_cast<unsigned char>(value[++i]);
    const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
    if (!trailOk) return false;
  }
  return true;
}

bool TNVCom::HoldsRecordSyntax(std::string_view value) {
  return value.find(" ;") != std::string_view::npos || value.find("<+Rx7Ytsc/>") != std::string_view::npos ||
         value.find("<+Nx7Ytsc/>") != std::string_view::npos;
}

void TNVCom::CheckRequestChars(const NVIniPlus& request) {
  for (const auto& [section, records] : request)
    for (const NVProperty& record : records)
      record.ForEachField([](std::string_view field, std::string_view value) {
        // The message carries the offending value itself.
        if (!IsAcceptableValue(value)) throw TException(NVString(ChannelText::kIllegalChars).append(value));
        // The record-set text cannot carry these in a value: " ;" would end the field there and
        // start another, a token would come back as a line break.
        if (HoldsRecordSyntax(value))
          throw TException(NVString(ChannelText::kSeparatorInValue).append(" ;").append(field));
      });
}

namespace {
// Not owned: the channel must outlive its registration and be unset with SetModuleNVCom(nullptr)
// before it is destroyed.
TNVCom* g_moduleNVCom = nullptr;
}

TNVCom& ModuleNVCom() {
  // Throws NVFR036, the same code as a failed Init, when no channel has been set.
  if (g_moduleNVCom == nullptr) throw TException("NVFR036");
  return *g_moduleNVCom;
}

void SetModuleNVCom(TNVCom* com) { g_moduleNVCom = com; }
