#pragma once
// Character set conversion through iconv, for the tool's JSON form only.
#include <optional>
#include <string>
#include <string_view>

// Converts text from one character set to another. Empty optional when the text holds a byte
// sequence that has no place in the target set or is not valid in the source set; the position
// of the first bad input byte is then stored in badOffset.
std::optional<std::string> ConvertCharset(const char* from, const char* to, std::string_view text,
                                          std::size_t& badOffset);
