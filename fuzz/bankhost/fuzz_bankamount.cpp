// The bank's amount reader on arbitrary text: a text it reads is within the amount range and
// written back in a currency's exact form reads as the same value; a value finer than the
// currency's unit is never written (rounded) but refused; the submission check refuses with a
// bank error and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engineimpl.h"
#include "money.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bankhost::AmountRead read = bankhost::ReadAmount(text);
  if (read.status == bankhost::AmountText::Ok) {
    if (read.value > bankhost::kMaxMoney || read.value < -bankhost::kMaxMoney) std::abort();
    for (const char* currency : {"USD", "JPY"}) {
      if (!bankhost::IsWholeUnits(read.value, currency)) {
        try {
          bankhost::FormatMoney(read.value, currency);
          std::abort();  // a value that needs rounding was written
        } catch (const std::logic_error&) {
        }
        continue;
      }
      const std::string written = bankhost::FormatMoney(read.value, currency);
      if (bankhost::ParseMoney(written) != read.value) std::abort();
    }
  } else if (read.value != 0) {
    std::abort();
  }
  bankhost::Record record{{"IVCAMT", std::string(text)}};
  try {
    const bankhost::Money taken = bankhost::PositiveAmount(record, "IVCAMT", "USD");
    if (taken <= 0 || !bankhost::IsWholeUnits(taken, "USD") || read.value != taken) std::abort();
  } catch (const bankhost::BankError&) {
  }
  return 0;
}
