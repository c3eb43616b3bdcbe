#pragma once
// GBK helpers of the bank: validity of request bytes, and the bank's own Chinese texts (written
// in the sources as UTF-8) turned into GBK once.
#include <string>
#include <string_view>

namespace bankhost {

// True when every byte is ASCII or part of a GBK pair (lead 0x81-0xFE, trail 0x40-0x7E/0x80-0xFE).
bool IsGbk(std::string_view text);

// The GBK bytes of a UTF-8 text; throws std::runtime_error when it cannot be converted.
std::string Gbk(std::string_view utf8);

// Substring test that never matches across a GBK character boundary.
bool GbkContains(std::string_view text, std::string_view part);

}  // namespace bankhost
