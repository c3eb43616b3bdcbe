#pragma once
// Base64: RFC 4648 with the standard alphabet, '=' fill, no line breaks.
//
// Decoding is lenient in the client's way: characters outside the alphabet other than '=' are
// skipped (so spaces and line breaks are ignored); the first '=' ends the input; a remainder of
// one sextet fails; a remainder of two sextets gives one byte only when the '=' that ended the
// input is directly followed by a second '=', else it fails; a remainder of three gives two
// bytes. A failed Decode returns the empty string, never a partial result.
#include <string_view>

#include "formats/nvstring.h"

namespace Base64 {

NVString Encode(std::string_view bytes);
NVString Decode(std::string_view text);
// Decode that tells a failure from an empty result: false (bytes emptied) on failure.
bool TryDecode(std::string_view text, NVString& bytes);

// Buffer form of Encode: returns the number of characters written; 0 for a null or empty input
// or when output cannot hold the text. A NUL follows the text when there is room for it.
int base64_Encoding(const unsigned char* input, int inputLength, char* output, int capacity);

// Buffer form of Decode: returns the number of bytes written, 0 on failure. Decoding stops once
// the output has reached two bytes short of capacity; it never writes beyond capacity.
int base64_Decoding(const char* input, int inputLength, unsigned char* output, int capacity);

// 0-63 for an alphabet character, 65 for any other.
int IndexOfTAB(char ch);

}  // namespace Base64
