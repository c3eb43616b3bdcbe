#pragma once
// Inner operations of libnvcrypt; exports.cpp turns them into the C entry points.
// Every function throws CryptError with the text that ordinal 40 will report.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "nvcrypt/nvcrypt.h"

namespace nvcrypt {

struct CryptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Settings (environment, with defaults documented in docs/platform-crypt.md).
std::string StreamKeySetting();
std::string Rc4KeySetting();

std::string Rc4(std::string_view data, std::string_view key);
std::string Digest(int alg, std::string_view data);
std::string Hmac(const char* digest, std::string_view data, std::string_view key);
std::string SymkeyCrypt(int alg, std::string_view key, std::string_view data);
std::string Des(bool encrypt, std::string_view data, std::string_view key);
std::string Pbkdf2(std::string_view password, std::string_view salt, int iterations, int length);
std::string PasswordSalt(std::string_view password);
std::string PasswordKey(std::string_view password, std::string_view salt);
std::string RandomBytes(int length);
std::string Hex(std::string_view bytes);

// Encrypted stream files: authenticated, so a damaged or foreign file is refused.
std::string SealStream(std::string_view plain, std::string_view key);
std::string OpenStream(std::string_view sealed, std::string_view key);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Certificates (PEM text) and the user's key.
std::string CertField(std::string_view pem, std::string_view field);
int CertDaysLeft(std::string_view pem);
std::string PublicKeyPem(std::string_view pem);
std::string KeyId(std::string_view pem);
std::string SignWithKeyFile(const std::string& keyFile, std::string_view data);
bool Verify(std::string_view data, std::string_view signatureBase64, std::string_view pem);
std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);

// The logged-in user's data, read from the host context library.
void BindHost(void* handle);
std::string HostText(const char* key);  // empty when the host has no such value

}  // namespace nvcrypt
