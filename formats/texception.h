#pragma once
// TException: the module's own error. It carries one text, usually a message request
// (a seven-character message code, optional inline text, arguments each after " ;") that the
// resource catalogue turns into display text, or a host's error text passed through unchanged.
#include <exception>
#include <string>

class TException : public std::exception {
 public:
  explicit TException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};
