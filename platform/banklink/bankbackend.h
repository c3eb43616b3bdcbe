#pragma once
// One bank the link can talk to: the in-process sandbox engine or a bank server over HTTP(S).
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace nvbank {

// Where a request got to; the values of NVBANK_ANSWERED, NVBANK_NOT_SENT, NVBANK_NO_ANSWER.
enum class Delivery { Answered = 0, NotSent = 1, NoAnswer = 2 };

struct Reply {
  bool ok = false;
  std::string text;  // ok: the bank's answer; otherwise the error text (the bank's or the link's)
  // A refusal of the bank was answered; a failure of the link says whether the request had left.
  Delivery delivery = Delivery::Answered;
};

inline Reply NotSent(std::string text) { return {false, std::move(text), Delivery::NotSent}; }
inline Reply NoAnswer(std::string text) { return {false, std::move(text), Delivery::NoAnswer}; }

class BankBackend {
 public:
  virtual ~BankBackend() = default;
  virtual Reply Login(std::string_view user, std::string_view password) = 0;
  virtual Reply Logout(std::string_view session) = 0;
  virtual Reply Transact(std::string_view session, std::string_view code, std::string_view request) = 0;
};

// Builds the backend for a target text of nvbank_configure; nullptr with `error` set when the
// target is not understood or cannot be opened.
std::unique_ptr<BankBackend> MakeBackend(std::string_view target, std::string& error);

// The value of `field` in the first record of `section` of a record-set text ("[SECTION]" header
// lines, "NAME=value ;" fields); empty when absent.
std::string FindField(std::string_view recordSetText, std::string_view section, std::string_view field);

// A failure of the link as the module's message catalogue composes it: the code alone, or the
// code followed by each detail (the bank's address, a reason) as a " ;" argument, so that the
// user reads the catalogue's text in the interface language with the detail kept. A detail is
// one line without the separator.
std::string LinkError(std::string_view code, std::initializer_list<std::string_view> details = {});

// Reads a non-negative integer setting (milliseconds, a count) from the environment, `fallback` when unset or
// malformed.
long EnvNumber(const char* name, long fallback);

}  // namespace nvbank
