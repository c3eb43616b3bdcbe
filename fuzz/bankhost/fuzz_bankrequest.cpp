// The bank's request reader on arbitrary text: it either accepts a record set holding the input
// section or refuses with a bank error whose text is printable GBK.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engineimpl.h"
#include "gbk.h"

namespace {

bool PrintableGbk(std::string_view text) {
  if (!bankhost::IsGbk(text)) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    bankhost::RecordSet set = bankhost::ReadRequest(text, "NTQRYFCTX");
    if (!set.Has("NTQRYFCTX")) std::abort();
    if (!bankhost::RecordSet::RepeatedField(text).empty()) std::abort();
    bankhost::RecordSet again;
    again.Parse(set.ToText());
  } catch (const bankhost::BankError& error) {
    if (!PrintableGbk(error.what())) std::abort();
  }
  return 0;
}
