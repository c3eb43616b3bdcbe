#pragma once
// An incremental reader of one HTTP/1.1 request as the bank server accepts it: the request line
// and headers (bounded), then a body by Content-Length or chunked, never more than the body
// limit. It stops after the header so that the server can refuse a request (no session, body
// too large) before reading its body.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace bankhost {

class HttpRequestReader {
 public:
  enum class State {
    Header,    // reading the request line and the headers
    Body,      // the header is complete; reading the body
    Complete,  // the whole request is read
    Failed,    // malformed or over a limit: FailStatus() tells the HTTP status
  };

  static constexpr size_t kMaxHeaderBytes = 16 * 1024;
  static constexpr size_t kMaxHeaders = 64;

  explicit HttpRequestReader(size_t maxBody) : maxBody_(maxBody) {}

  // Takes bytes from `data`; returns how many it used. It stops early at the end of the header
  // (the state turns Body or Complete) and at the end of the request, so that bytes of a next
  // request stay with the caller.
  size_t Feed(std::string_view data);

  State GetState() const { return state_; }
  // 400 malformed, 413 body over the limit, 431 header too large, 501 unsupported coding.
  int FailStatus() const { return failStatus_; }

  const std::string& Method() const { return method_; }
  const std::string& Target() const { return target_; }
  // Header value by lower-case name; empty when absent.
  std::string Header(const std::string& lowerName) const;
  const std::string& Body() const { return body_; }
  // The length the header announces (Content-Length), or 0 for chunked or none.
  size_t AnnouncedLength() const { return contentLength_; }
  bool Chunked() const { return chunked_; }
  // HTTP/1.0 or "Connection: close".
  bool WantsClose() const { return close_; }

 private:
  enum class ChunkPart { Size, Data, DataEnd, Trailer };

  size_t FeedHeader(std::string_view data);
  size_t FeedBody(std::string_view data);
  size_t FeedChunked(std::string_view data);
  bool ParseHeader();
  bool ParseRequestLine(std::string_view line);
  size_t Fail(int status, size_t used);
  bool Reject(int status);
  // Takes one line (up to LF) of a chunked body into line_; true when it is complete.
  bool TakeLine(std::string_view data, size_t& used);

  size_t maxBody_;
  State state_ = State::Header;
  int failStatus_ = 0;
  std::string head_;
  std::string method_;
  std::string target_;
  std::map<std::string, std::string> headers_;
  std::string body_;
  size_t contentLength_ = 0;
  bool chunked_ = false;
  bool close_ = false;
  ChunkPart chunkPart_ = ChunkPart::Size;
  size_t chunkLeft_ = 0;
  std::string line_;
};

}  // namespace bankhost
