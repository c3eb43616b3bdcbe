// libnvcom.so: the communication library's ordinals (nvcom/nvcom.h). Transactions go through
// the bank link (libnvbanklink.so); plain web requests go out directly.
//
// Per-thread data: the thread that loads the library owns it; any other thread must be let in
// through ordinal 29 before it may send.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "nvcom/nvcom.h"
#include "nvplatform/banklink.h"
#include "nvplatform/export.h"
#include "nvplatform/failuretext.h"
#include "webrequest.h"

static_assert(NVCOM_ANSWERED == NVBANK_ANSWERED && NVCOM_NOT_SENT == NVBANK_NOT_SENT &&
              NVCOM_NO_ANSWER == NVBANK_NO_ANSWER);

namespace {

unsigned g_ownerThread = 0;
thread_local bool t_prepared = false;

unsigned CurrentThread() { return static_cast<unsigned>(::syscall(SYS_gettid)); }

__attribute__((constructor)) void RecordOwner() { g_ownerThread = CurrentThread(); }

int Fail(char* err, int size, std::string_view text) {
  if (err == nullptr) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
  return 0;
}

int Fail(char* err, std::string_view text) { return Fail(err, NVCOM_ERR_LEN, text); }

bool ThreadMayUse() { return t_prepared || CurrentThread() == g_ownerThread; }

constexpr std::string_view kNotPrepared = "NVCO001";

// The library's own texts are allocated as the bank link allocates its answers (malloc), so
// ordinal 5 releases either kind.
char* Duplicate(std::string_view text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

int Hand(std::string_view text, char** answer, char* err) {
  if (answer == nullptr) return Fail(err, "NVCO002");
  *answer = Duplicate(text);
  return *answer == nullptr ? Fail(err, "NVCO003") : 1;
}

// Hands a bank link answer on as it is: this library's texts and the link's are both released
// by nvbank_free (ordinal 5), so a large answer is not copied once more.
int FromLink(int ok, char* linkAnswer, char** answer, char* err) {
  if (ok == 0) {
    nvbank_free(linkAnswer);
    return 0;
  }
  if (linkAnswer == nullptr) return Fail(err, "NVCO006");
  if (answer == nullptr) {
    nvbank_free(linkAnswer);
    return Fail(err, "NVCO002");
  }
  *answer = linkAnswer;
  return 1;
}

int Transact(const char* code, const char* request, char** answer, char* err, int* delivery = nullptr) {
  int unused = 0;
  int& where = delivery != nullptr ? *delivery : unused;
  where = NVCOM_NOT_SENT;
  if (answer != nullptr) *answer = nullptr;
  if (!ThreadMayUse()) return Fail(err, kNotPrepared);
  char* linkAnswer = nullptr;
  const int ok = nvbank_exchange(code, request, &linkAnswer, err, NVCOM_ERR_LEN, &where);
  const int handed = FromLink(ok, linkAnswer, answer, err);
  // The bank answered, but the answer could not be handed on: what it did is unknown here.
  if (ok != 0 && handed == 0) where = NVCOM_NO_ANSWER;
  return handed;
}

int NotOffered(int ordinal, char** answer, char* err) {
  if (answer != nullptr) *answer = nullptr;
  return Fail(err, nvplatform::FailureText("NVCO004", {std::to_string(ordinal)}));
}

int Web(const char* url, const char* body, char** answer, char* err) {
  if (answer != nullptr) *answer = nullptr;
  if (url == nullptr) return Fail(err, "NVCO013");
  nvcom::WebReply reply = nvcom::WebRequest(url, body == nullptr ? "" : body);
  if (!reply.ok) return Fail(err, reply.text);
  return Hand(reply.text, answer, err);
}

}  // namespace

NV_EXPORT int nvcom_1(char** answer, char* err) { return Hand("NVCom 1.0 (Linux)", answer, err); }

NV_EXPORT int nvcom_2(const char* target, char* err) { return nvbank_configure(target, err, NVCOM_ERR_LEN); }

NV_EXPORT void nvcom_5(char* text) { nvbank_free(text); }

NV_EXPORT int nvcom_7(const char* url, const char* body, char** answer, char* err) {
  return Web(url, body, answer, err);
}

NV_EXPORT int nvcom_8(const char* user, const char* password, char** answer, char* err) {
  if (answer != nullptr) *answer = nullptr;
  if (!ThreadMayUse()) return Fail(err, kNotPrepared);
  char* linkAnswer = nullptr;
  const int ok = nvbank_login(user, password, &linkAnswer, err, NVCOM_ERR_LEN);
  return FromLink(ok, linkAnswer, answer, err);
}

NV_EXPORT int nvcom_11(const char*, int, char** answer, char* err) { return NotOffered(11, answer, err); }

NV_EXPORT int nvcom_13(int, const char* code, const char* request, char** answer, char* err) {
  return Transact(code, request, answer, err);
}

NV_EXPORT int nvcom_17() { return nvbank_has_session(); }

NV_EXPORT int nvcom_18(char* err) { return nvbank_logout(err, NVCOM_ERR_LEN); }

NV_EXPORT int nvcom_21(const char* url, const char*, char** answer, char* err) {
  return Web(url, nullptr, answer, err);
}

NV_EXPORT int nvcom_22(int, const char* code, const char* request, char** answer, char* err, int) {
  return Transact(code, request, answer, err);
}

NV_EXPORT int nvcom_35(int, const char* code, const char* request, char** answer, char* err, int, int* delivery) {
  return Transact(code, request, answer, err, delivery);
}

NV_EXPORT int nvcom_26(int, const char* code, const char* request, char** answer, char* err) {
  return Transact(code, request, answer, err);
}

NV_EXPORT int nvcom_29(unsigned owner, char* err) {
  if (owner != g_ownerThread)
    return Fail(err, NVCOM_THREAD_ERR_LEN, nvplatform::FailureText("NVCO005", {std::to_string(owner)}));
  t_prepared = true;
  return 1;
}

#define NVCOM_NOT_OFFERED(N) \
  NV_EXPORT int nvcom_##N(const char*, const char*, char** answer, char* err) { return NotOffered(N, answer, err); }
// Certificate services, data items, the Coface service and server files: the sandbox bank
// has none of them, and says so.
NVCOM_NOT_OFFERED(14)
NVCOM_NOT_OFFERED(15)
NVCOM_NOT_OFFERED(16)
NVCOM_NOT_OFFERED(19)
NVCOM_NOT_OFFERED(20)
NVCOM_NOT_OFFERED(23)
NVCOM_NOT_OFFERED(24)
NVCOM_NOT_OFFERED(25)
NVCOM_NOT_OFFERED(27)
NVCOM_NOT_OFFERED(28)
NVCOM_NOT_OFFERED(30)
NVCOM_NOT_OFFERED(31)
NVCOM_NOT_OFFERED(32)
NVCOM_NOT_OFFERED(33)
NVCOM_NOT_OFFERED(34)
