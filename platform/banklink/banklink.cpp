// The C surface of libnvbanklink.so (nvplatform/banklink.h): one bank and one session per
// process, guarded by one lock so that the client, the base and the communication library can
// share it from any thread.
#include "nvplatform/banklink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "bankbackend.h"

static_assert(static_cast<int>(nvbank::Delivery::Answered) == NVBANK_ANSWERED);
static_assert(static_cast<int>(nvbank::Delivery::NotSent) == NVBANK_NOT_SENT);
static_assert(static_cast<int>(nvbank::Delivery::NoAnswer) == NVBANK_NO_ANSWER);

namespace {

struct Link {
  std::mutex mutex;
  std::shared_ptr<nvbank::BankBackend> bank;
  std::string session;
};

Link& TheLink() {
  static Link link;
  return link;
}

int Fail(char* err, int errLen, std::string_view text) {
  if (err == nullptr || errLen <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(errLen - 1));
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
  return 0;
}

char* Duplicate(std::string_view text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Hands an answer out; a failed allocation is a failure, never an empty success.
int Answer(const nvbank::Reply& reply, char** answer, char* err, int errLen) {
  if (answer == nullptr) return Fail(err, errLen, "NVBL030");
  *answer = Duplicate(reply.text);
  if (*answer == nullptr) return Fail(err, errLen, "NVBL031");
  return 1;
}

}  // namespace

NV_EXPORT int nvbank_configure(const char* target, char* err, int errLen) {
  if (target == nullptr) return Fail(err, errLen, "NVBL033");
  std::string error;
  auto bank = nvbank::MakeBackend(target, error);
  if (bank == nullptr) return Fail(err, errLen, error);
  Link& link = TheLink();
  std::lock_guard lock(link.mutex);
  if (link.bank != nullptr && !link.session.empty()) link.bank->Logout(link.session);
  link.session.clear();
  link.bank = std::move(bank);
  return 1;
}

NV_EXPORT int nvbank_login(const char* user, const char* password, char** answer, char* err, int errLen) {
  if (answer != nullptr) *answer = nullptr;
  if (user == nullptr || password == nullptr) return Fail(err, errLen, "NVBL032");
  Link& link = TheLink();
  std::lock_guard lock(link.mutex);
  if (link.bank == nullptr) return Fail(err, errLen, "NVBL033");
  nvbank::Reply reply = link.bank->Login(user, password);
  if (!reply.ok) return Fail(err, errLen, reply.text);
  std::string session = nvbank::FindField(reply.text, "NVLOGINZ", "SESSID");
  if (session.empty()) return Fail(err, errLen, "NVBL034");
  if (!Answer(reply, answer, err, errLen)) return 0;
  link.session = std::move(session);
  return 1;
}

NV_EXPORT int nvbank_logout(char* err, int errLen) {
  Link& link = TheLink();
  std::lock_guard lock(link.mutex);
  if (link.bank == nullptr || link.session.empty()) return 1;
  nvbank::Reply reply = link.bank->Logout(link.session);
  link.session.clear();
  if (!reply.ok) return Fail(err, errLen, reply.text);
  return 1;
}

NV_EXPORT int nvbank_exchange(const char* code, const char* request, char** answer, char* err, int errLen,
                              int* delivery) {
  int unused = 0;
  int& where = delivery != nullptr ? *delivery : unused;
  where = NVBANK_NOT_SENT;
  if (answer != nullptr) *answer = nullptr;
  if (code == nullptr || request == nullptr) return Fail(err, errLen, "NVBL035");
  Link& link = TheLink();
  std::unique_lock lock(link.mutex);
  if (link.bank == nullptr) return Fail(err, errLen, "NVBL033");
  std::shared_ptr<nvbank::BankBackend> bank = link.bank;
  const std::string session = link.session;
  lock.unlock();
  // The exchange runs unlocked so that a slow answer does not hold up other threads; each
  // backend serialises its own connection.
  nvbank::Reply reply = bank->Transact(session, code, request);
  where = static_cast<int>(reply.delivery);
  if (!reply.ok) return Fail(err, errLen, reply.text);
  // The bank said yes, but what it did cannot be read: as good as no answer.
  where = NVBANK_NO_ANSWER;
  if (reply.text.empty()) return Fail(err, errLen, "NVBL036");
  if (!Answer(reply, answer, err, errLen)) return 0;
  where = NVBANK_ANSWERED;
  return 1;
}

NV_EXPORT int nvbank_transact(const char* code, const char* request, char** answer, char* err, int errLen) {
  return nvbank_exchange(code, request, answer, err, errLen, nullptr);
}

NV_EXPORT int nvbank_has_session() {
  Link& link = TheLink();
  std::lock_guard lock(link.mutex);
  return link.session.empty() ? 0 : 1;
}

NV_EXPORT void nvbank_free(char* text) { std::free(text); }
