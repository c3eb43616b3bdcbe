/*
 * Makes random hex tokens, PBKDF2-HMAC-SHA256 password hashes of 64 hex digits, and a comparison
 * of secrets whose time does not depend on where they differ.
 */
#include "kdf.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace bankhost {
namespace {

std::string Hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, lowercase: the byte 0x3A becomes "3a".
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string RandomHex(int bytes) {
  std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
  // The result has twice `bytes` hex digits.
  if (RAND_bytes(buffer.data(), bytes) != 1) throw std::runtime_error("random generator failed");
  return Hex(buffer.data(), buffer.size());
}

std::string HashPassword(std::string_view password, std::string_view saltHex, int iterations) {
  unsigned char out[32];
  // The salt goes in as its hex text, not decoded to bytes, so checking a password needs exactly
  // the same hex string.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(saltHex.data()), static_cast<int>(saltHex.size()),
                        iterations, EVP_sha256(), sizeof out, out) != 1) {
    throw std::runtime_error("key derivation failed");
  }
  return Hex(out, sizeof out);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Unequal lengths return early, so only the length shows in the timing.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace bankhost
