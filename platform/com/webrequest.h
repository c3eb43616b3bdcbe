#pragma once
// A plain web request of the communication library (HttpCom, RequestUrl, TestCom): GET, or POST
// when a body is given, to an http:// or https:// address; HTTPS verifies the server's
// certificate. Time-outs come from NVBANK_CONNECT_TIMEOUT_MS and NVBANK_ANSWER_TIMEOUT_MS.
#include <string>

namespace nvcom {

struct WebReply {
  bool ok = false;
  std::string text;  // the body on success (HTTP 2xx), else the error text
};

WebReply WebRequest(const std::string& url, const std::string& body);

}  // namespace nvcom
