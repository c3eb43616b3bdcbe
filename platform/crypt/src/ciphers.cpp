// Digests, HMACs and the symmetric ciphers of the crypto library, on OpenSSL 3.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "cryptcore.h"

namespace nvcrypt {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// An environment value that is set and non-empty wins over the fallback.
std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string Sha256(std::string_view data) { return Digest(NVCRYPT_DIGEST_SHA256, data); }

// Single DES lives in OpenSSL 3's legacy provider; it is loaded into a private library context
// so that the process's default context keeps its own providers.
OSSL_LIB_CTX* LegacyContext() {
  // The context is built once; if either provider fails to load, null stays cached and each Des
  // call throws. Loading legacy by hand stops the context from loading default on its own, so
  // default is loaded as well.
  static OSSL_LIB_CTX* context = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    if (ctx && (!OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default"))) {
      OSSL_LIB_CTX_free(ctx);
      ctx = nullptr;
    }
    return ctx;
  }();
  return context;
}

std::string RunCipher(const EVP_CIPHER* cipher, bool encrypt, std::string_view key, std::string_view iv,
                      std::string_view data) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || !EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0))
    throw CryptError("cipher init failed");
  // The extra room covers the up to one full block of padding that encryption can add.
  std::string out(data.size() + EVP_CIPHER_block_size(cipher) + 16, '\0');
  int n = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // Final fails on bad padding in CBC decryption, which is reported as a wrong key or damaged
  // data.
  if (!EVP_CipherUpdate(ctx.get(), o, &n, Bytes(data), static_cast<int>(data.size())) ||
      !EVP_CipherFinal_ex(ctx.get(), o + n, &tail))
    throw CryptError(encrypt ? "encryption failed" : "decryption failed (wrong key or damaged data)");
  out.resize(n + tail);
  return out;
}

}  // namespace

// Either key can be replaced through the environment.
std::string StreamKeySetting() { return Setting("NVCRYPT_STREAM_KEY", "nelvar-param-stream-2026"); }
std::string Rc4KeySetting() { return Setting("NVCRYPT_RC4_KEY", "nelvar-rc4-session"); }

// The key bytes repeat cyclically to fill the 256-step schedule. The state is rebuilt on each
// call, so each call starts the keystream afresh, and encrypting and decrypting are the same
// operation.
std::string Rc4(std::string_view data, std::string_view key) {
  if (key.empty()) throw CryptError("RC4 key is empty");
  std::array<unsigned char, 256> s{};
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
    std::swap(s[i], s[j]);
  }
  std::string out(data.size(), '\0');
  for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    out[n] = static_cast<char>(static_cast<unsigned char>(data[n]) ^ s[(s[i] + s[j]) & 0xff]);
  }
  return out;
}

// Returns the raw binary digest: 16, 20 or 32 bytes for MD5, SHA-1 or SHA-256.
std::string Digest(int alg, std::string_view data) {
  const EVP_MD* md = alg == NVCRYPT_DIGEST_MD5      ? EVP_md5()
                     : alg == NVCRYPT_DIGEST_SHA1   ? EVP_sha1()
                     : alg == NVCRYPT_DIGEST_SHA256 ? EVP_sha256()
                                                    : nullptr;
  if (!md) throw CryptError("unknown digest algorithm " + std::to_string(alg));
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(data.data(), data.size(), out, &len, md, nullptr)) throw CryptError("digest failed");
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Hmac(const char* digest, std::string_view data, std::string_view key) {
  // The digest is looked up by its OpenSSL name; an unknown name throws the same error as a failed
  // HMAC.
  const EVP_MD* md = EVP_get_digestbyname(digest);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!md || !HMAC(md, key.data(), static_cast<int>(key.size()), Bytes(data), data.size(), out, &len))
    throw CryptError(std::string("HMAC-") + digest + " failed");
  return std::string(reinterpret_cast<char*>(out), len);
}

// Algorithm 513: AES-256 in counter mode, key = SHA-256(key text), counter block derived from the
// key. Output has the input's length and decryption equals encryption. The counter block is
// fixed per key, so equal texts under one key give equal cipher texts: it hides content, it does
// not authenticate it.
std::string SymkeyCrypt(int alg, std::string_view key, std::string_view data) {
  if (alg != NVCRYPT_ALG_SYMKEY) throw CryptError("unsupported algorithm " + std::to_string(alg));
  if (key.empty()) throw CryptError("symmetric key is empty");
  // Empty data returns at once, before any key derivation.
  if (data.empty()) return {};
  const std::string aesKey = Sha256(key);
  // The counter block is the first 16 bytes of SHA-256 over a fixed prefix plus the key text.
  const std::string iv = Sha256(std::string("nvcrypt-513-ctr:") + std::string(key)).substr(0, 16);
  return RunCipher(EVP_aes_256_ctr(), true, aesKey, iv, data);
}

// DES-CBC with PKCS#7 padding; the key is the first 8 bytes of the key text (zero-filled), the
// IV is zero. Kept for the client's old DES exchange format only.
std::string Des(bool encrypt, std::string_view data, std::string_view key) {
  if (key.empty()) throw CryptError("DES key is empty");
  OSSL_LIB_CTX* ctx = LegacyContext();
  std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(
      ctx ? EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr) : nullptr, EVP_CIPHER_free);
  if (!cipher) throw CryptError("DES is not available (OpenSSL legacy provider missing)");
  // "abc" becomes "abc" followed by five zero bytes; "0123456789" becomes "01234567".
  std::string desKey(key.substr(0, 8));
  desKey.resize(8, '\0');
  return RunCipher(cipher.get(), encrypt, desKey, std::string(8, '\0'), data);
}

// PBKDF2 with HMAC-SHA256, producing exactly the requested number of bytes.
std::string Pbkdf2(std::string_view password, std::string_view salt, int iterations, int length) {
  std::string out(length, '\0');
  if (!PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt), static_cast<int>(salt.size()),
                         iterations, EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data())))
    throw CryptError("key derivation failed");
  return out;
}

std::string PasswordSalt(std::string_view password) {
  // The salt depends only on the password, so the same password always yields the same salt.
  return Sha256(std::string("nvcrypt-pwd-salt:") + std::string(password)).substr(0, 16);
}

std::string PasswordKey(std::string_view password, std::string_view salt) {
  // Runs 20000 iterations to derive a 32-byte key.
  return Pbkdf2(password, salt, 20000, NVCRYPT_PWD_KEY_SIZE);
}

std::string RandomBytes(int length) {
  std::string out(length, '\0');
  // A length of 0 returns an empty string without calling RAND_bytes.
  if (length > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), length) != 1)
    throw CryptError("no random bytes");
  return out;
}

std::string Hex(std::string_view bytes) {
  // Lower-case, two digits per byte: bytes 0x0a and 0xff give "0aff".
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace nvcrypt
