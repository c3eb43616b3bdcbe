#pragma once
// Password hashing (PBKDF2-HMAC-SHA256, per-user salt) and random tokens, from OpenSSL.
#include <string>
#include <string_view>

namespace bankhost {

// Hex of `bytes` random bytes from the OpenSSL generator; throws when it fails.
std::string RandomHex(int bytes);
// Hex of the 32-byte PBKDF2-HMAC-SHA256 of `password` with `saltHex` and `iterations`.
std::string HashPassword(std::string_view password, std::string_view saltHex, int iterations);
// Constant-time comparison of two equally long texts.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace bankhost
