#include "factoring/common/services/applications.h"

#include <array>

namespace factoring {
namespace {

constexpr std::array<TApplicationDef, 7> kApplications = {{
    {"NTFCTAPP", "NTFCTAPPX", "", "313", "E"},
    {"NTCHGFCT", "NTCHGFCTX", "NTBFRFCTX", "318", "E"},
    {"NTIVCTRS", "NTFNTAPPX", "NTIVCDTAX", "1", "E"},
    {"NTFNTAPP", "NTFNTAPPX", "NTFNCIVCX", "2", "E"},
    {"NTDBTNFG", "NTFNTAPPX", "NTDBTNFGX", "18", "E"},
    {"NTINDPAY", "NTFNTAPPX", "NTINDPAYX", "22", "E"},
    {"NTFCTPAY", "NTFNTAPPX", "NTFCTPAYX", "32", "I"},
}};

}  // namespace

const TApplicationDef& ApplicationDef(TApplication application) {
  return kApplications.at(static_cast<std::size_t>(application));
}

bool IsLostReply(std::string_view message) {
  for (std::string_view code : {"NVBL011", "NVCM002", "NVCM003", "NVCM004"})
    if (message.substr(0, code.size()) == code) return true;
  return false;
}

}  // namespace factoring
