/*
 * Parses one HTTP/1.1 request in pieces as bytes arrive. Feed routes each buffer by state_.
 * FeedHeader collects head_ up to the first blank line, then ParseHeader splits the request line
 * and fields, records Content-Length, chunking and close, and chooses Body or Complete. FeedBody
 * copies exactly the announced length, while FeedChunked walks size line, data, line end and
 * trailer through chunkPart_, keeping a partial line in line_ between calls. Every refusal goes
 * through Reject, which sets Failed and the status; after that Feed takes nothing more.
 */
#include "httprequest.h"

#include <algorithm>

namespace bankhost {
namespace {

// Longest chunk-size, chunk-end or trailer line held in line_, counted without its LF; a longer
// one fails with 400.
constexpr size_t kMaxChunkLine = 1024;

// Lowers ASCII letters only and passes bytes above 0x7F unchanged, so names and coding values
// compare case-insensitively without depending on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

// Strips only spaces and tabs, the blanks allowed around a field value; a CR is not removed here.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Checks the HTTP token character set for methods and header names; an empty text is no token, so
// a header line starting with ':' is refused.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// A decimal of at most 18 digits (so that it fits), else false.
bool ParseDecimal(std::string_view text, size_t& value) {
  // Eighteen digits stay below 10^18, so value * 10 cannot wrap a 64-bit size_t; a sign, a blank
  // or an empty text is refused rather than read as zero.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

// A chunk size: hexadecimal digits, then optional extensions after ';'.
bool ParseChunkSize(std::string_view line, size_t& value) {
  // Without ';' find gives npos and substr keeps the whole line; e.g. "1a;name=x" leaves the
  // digits "1a", value 26.
  size_t semicolon = line.find(';');
  std::string_view digits = Trim(line.substr(0, semicolon));
  // Fifteen hex digits are at most 60 bits, so value * 16 below cannot wrap a 64-bit size_t.
  if (digits.empty() || digits.size() > 15) return false;
  value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<size_t>(digit);
  }
  return true;
}

}  // namespace

// ParseHeader stores names lowered, so the caller must pass a lower-case name; a repeated field
// comes back with its values joined by ", ".
std::string HttpRequestReader::Header(const std::string& lowerName) const {
  auto it = headers_.find(lowerName);
  return it == headers_.end() ? std::string() : it->second;
}

// Complete and Failed take no bytes and return 0, so everything after the request stays with the
// caller.
size_t HttpRequestReader::Feed(std::string_view data) {
  switch (state_) {
    case State::Header:
      return FeedHeader(data);
    case State::Body:
      return chunked_ ? FeedChunked(data) : FeedBody(data);
    default:
      return 0;
  }
}

size_t HttpRequestReader::Fail(int status, size_t used) {
  Reject(status);
  return used;
}

bool HttpRequestReader::Reject(int status) {
  state_ = State::Failed;
  failStatus_ = status;
  return false;
}

size_t HttpRequestReader::FeedHeader(std::string_view data) {
  // The header ends at the first empty line; look for it across what came before too.
  size_t before = head_.size();
  size_t room = kMaxHeaderBytes - before;
  head_.append(data.substr(0, std::min(room, data.size())));
  // Starting three bytes back finds a terminator split across calls: if the last call ended with
  // "\r\n\r" and this one starts with "\n", the match begins at before - 3.
  size_t searchFrom = before >= 3 ? before - 3 : 0;
  size_t end = head_.find("\r\n\r\n", searchFrom);
  size_t terminator = 4;
  // A bare "\n\n" also ends the header; whichever comes first wins, and its length decides how
  // many bytes count as used.
  size_t bare = head_.find("\n\n", searchFrom);
  if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
    end = bare;
    terminator = 2;
  }
  if (end == std::string::npos) {
    // head_ never grows past kMaxHeaderBytes because of the capped append, so reaching it without
    // a blank line means the header is too large.
    if (head_.size() >= kMaxHeaderBytes) return Fail(431, data.size());
    return data.size();
  }
  // Only bytes of this call up to the end of the terminator are consumed; e.g. before = 10, end =
  // 12 and "\r\n\r\n" give used = 6, and body bytes appended past that are cut by the resize and
  // left for the caller to feed again.
  size_t used = end + terminator - before;
  head_.resize(end);
  if (!ParseHeader()) return used;
  // No Content-Length (or 0) and no chunking means no body: the request is Complete at once,
  // without another Feed.
  if (state_ == State::Header) state_ = contentLength_ == 0 && !chunked_ ? State::Complete : State::Body;
  return used;
}

bool HttpRequestReader::ParseRequestLine(std::string_view line) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // Exactly two spaces are allowed; a missing one or a third one, even trailing, makes the line
  // malformed.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  method_ = line.substr(0, first);
  target_ = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (!IsToken(method_) || target_.empty() || target_.front() != '/') return false;
  // HTTP/1.0 always closes after the answer; any version other than these two is refused with 400.
  if (version == "HTTP/1.0") {
    close_ = true;
  } else if (version != "HTTP/1.1") {
    return false;
  }
  // Spaces, control characters and non-ASCII bytes anywhere in the target are refused.
  for (unsigned char c : target_) {
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

bool HttpRequestReader::ParseHeader() {
  std::string_view text = head_;
  bool firstLine = true;
  bool hasLength = false;
  // The firstLine condition sends even an empty head_ through ParseRequestLine, which refuses it.
  while (!text.empty() || firstLine) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (firstLine) {
      firstLine = false;
      if (!ParseRequestLine(line)) return Reject(400);
      continue;
    }
    size_t colon = line.find(':');
    // Folded lines and names with blanks are refused: they are how requests get smuggled.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Reject(400);
    std::string name = Lower(line.substr(0, colon));
    std::string value(Trim(line.substr(colon + 1)));
    for (unsigned char c : value) {
      // Control bytes inside a value (a stray CR, NUL, DEL) are refused; only the tab is allowed.
      if ((c < 0x20 && c != '\t') || c == 0x7F) return Reject(400);
    }
    // Counts distinct names already stored: once there are 64, any further line, even a repeat of
    // a known name, is refused with 431.
    if (headers_.size() >= kMaxHeaders) return Reject(431);
    if (name == "content-length") {
      size_t length = 0;
      // A repeated Content-Length must give the same number, else 400; equal repeats pass and
      // their values are still joined below.
      if (!ParseDecimal(value, length) || (hasLength && length != contentLength_)) return Reject(400);
      hasLength = true;
      contentLength_ = length;
    } else if (name == "transfer-encoding") {
      // Only exactly "chunked" in any case is supported; a list such as "gzip, chunked" is
      // answered 501.
      if (Lower(value) != "chunked") return Reject(501);
      chunked_ = true;
    } else if (name == "connection" && Lower(value) == "close") {
      close_ = true;
    }
    auto [it, inserted] = headers_.emplace(name, value);
    if (!inserted) it->second += ", " + value;
  }
  // Content-Length together with chunking is refused, so the two can never disagree about where
  // the body ends.
  if (chunked_ && hasLength) return Reject(400);
  // The announced length is refused here, before any body byte is read; chunked bodies are bounded
  // chunk by chunk in FeedChunked.
  if (contentLength_ > maxBody_) return Reject(413);
  return true;
}

size_t HttpRequestReader::FeedBody(std::string_view data) {
  // The subtraction cannot wrap, because body_ grows only up to contentLength_; bytes past the
  // length are left unused for the caller.
  size_t take = std::min(data.size(), contentLength_ - body_.size());
  body_.append(data.substr(0, take));
  if (body_.size() == contentLength_) state_ = State::Complete;
  return take;
}

bool HttpRequestReader::TakeLine(std::string_view data, size_t& used) {
  size_t lf = data.find('\n', used);
  size_t end = lf == std::string_view::npos ? data.size() : lf;
  line_.append(data.substr(used, end - used));
  // used moves past the LF, or to the end of data when the line is still open; the part read waits
  // in line_ for the next call.
  used = lf == std::string_view::npos ? data.size() : lf + 1;
  // The limit applies to the accumulated line, so a long line split over many calls fails too.
  if (line_.size() > kMaxChunkLine) {
    Fail(400, used);
    return false;
  }
  if (lf == std::string_view::npos) return false;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

size_t HttpRequestReader::FeedChunked(std::string_view data) {
  size_t used = 0;
  // Stops when data runs out or the state leaves Body; each break below leaves only the switch,
  // not the loop.
  while (used < data.size() && state_ == State::Body) {
    switch (chunkPart_) {
      case ChunkPart::Size: {
        if (!TakeLine(data, used)) break;
        size_t size = 0;
        if (!ParseChunkSize(line_, size)) return Fail(400, used);
        line_.clear();
        // Written as a subtraction so that a huge chunk size cannot overflow a sum; body_ never
        // exceeds maxBody_, so the difference never wraps.
        if (size > maxBody_ - body_.size()) return Fail(413, used);
        chunkLeft_ = size;
        // A zero-size chunk ends the data; trailer lines follow it.
        chunkPart_ = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
        break;
      }
      case ChunkPart::Data: {
        size_t take = std::min(chunkLeft_, data.size() - used);
        body_.append(data.substr(used, take));
        used += take;
        chunkLeft_ -= take;
        if (chunkLeft_ == 0) chunkPart_ = ChunkPart::DataEnd;
        break;
      }
      case ChunkPart::DataEnd: {
        if (!TakeLine(data, used)) break;
        // Only an empty line (CRLF or LF) may follow chunk data; any extra byte there is refused
        // with 400.
        if (!line_.empty()) return Fail(400, used);
        chunkPart_ = ChunkPart::Size;
        break;
      }
      case ChunkPart::Trailer: {
        if (!TakeLine(data, used)) break;
        // Trailer fields are read and dropped; the empty line after them completes the request.
        bool last = line_.empty();
        line_.clear();
        if (last) state_ = State::Complete;
        break;
      }
    }
  }
  return used;
}

}  // namespace bankhost
