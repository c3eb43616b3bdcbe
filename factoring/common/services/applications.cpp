/*
 * Holds the fixed table of application definitions, in TApplication's order, and recognises the
 * bank's duplicate-reference refusal by its message code.
 */
#include "factoring/common/services/applications.h"

#include <array>

namespace factoring {
namespace {

// Rows must follow the enum's order, because ApplicationDef indexes the table by the enum's value.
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

// Only the first seven characters are compared; a shorter message never matches.
bool IsDuplicateReference(std::string_view message) { return message.substr(0, 7) == "NTER017"; }

}  // namespace factoring
