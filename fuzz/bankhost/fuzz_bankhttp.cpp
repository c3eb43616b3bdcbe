// The HTTP request reader of nelvar-bankd, fed the input in pieces whose sizes the input's first
// byte chooses (as the network would deliver it), and the body of a complete request handed to
// the bank's request reader. Checked: the limits hold, and a complete request's body is exactly
// what its header announced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engineimpl.h"
#include "httprequest.h"

namespace {

constexpr size_t kMaxBody = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  bankhost::HttpRequestReader reader(kMaxBody);
  using State = bankhost::HttpRequestReader::State;
  while (!rest.empty() && (reader.GetState() == State::Header || reader.GetState() == State::Body)) {
    std::string_view chunk = rest.substr(0, piece);
    State before = reader.GetState();
    size_t used = reader.Feed(chunk);
    if (used > chunk.size()) std::abort();
    // Every call makes progress: it takes bytes or ends a part of the request.
    if (used == 0 && reader.GetState() == before) std::abort();
    rest.remove_prefix(used);
  }
  if (reader.Body().size() > kMaxBody) std::abort();
  if (reader.GetState() == State::Failed && reader.FailStatus() == 0) std::abort();
  if (reader.GetState() == State::Complete) {
    if (!reader.Chunked() && reader.Body().size() != reader.AnnouncedLength()) std::abort();
    try {
      bankhost::ReadRequest(reader.Body(), "NTQRYFCTX");
    } catch (const bankhost::BankError&) {
    }
  }
  return 0;
}
