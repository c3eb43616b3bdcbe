// Encrypted stream files: "NVEF", version byte 1, 12-byte nonce, 16-byte tag, then the text
// enciphered with AES-256-GCM under SHA-256 of the key. The tag makes a damaged file or one
// written under another key fail instead of yielding garbage.
#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "cryptcore.h"

namespace nvcrypt {
namespace {

// Five bytes: the magic and the version byte. With the nonce and tag, a sealed file has at least
// 33 bytes even when the text is empty.
constexpr std::string_view kMagic = "NVEF\x01";
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The key is hashed so that a key of any length yields the 32 bytes AES-256 needs. The nonce
// length has to be set between the two init calls: after the cipher is chosen but before the key
// and nonce are loaded.
CipherCtx NewGcm(bool encrypt, std::string_view key, std::string_view nonce) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const std::string aesKey = Digest(NVCRYPT_DIGEST_SHA256, key);
  if (!ctx || !EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) ||
      !EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, Bytes(aesKey), Bytes(nonce), encrypt))
    throw CryptError("cipher init failed");
  return ctx;
}

}  // namespace

std::string SealStream(std::string_view plain, std::string_view key) {
  if (key.empty()) throw CryptError("stream key is empty");
  // A fresh random nonce for each seal, so sealing the same text twice gives different files.
  const std::string nonce = RandomBytes(kNonce);
  CipherCtx ctx = NewGcm(true, key, nonce);
  // GCM adds no padding; the 16 spare bytes are only slack for Final, and the string is cut back
  // to the bytes actually produced.
  std::string body(plain.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  if (!EVP_EncryptUpdate(ctx.get(), Bytes(body), &n, Bytes(plain), static_cast<int>(plain.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), Bytes(body) + n, &tail))
    throw CryptError("stream encryption failed");
  body.resize(n + tail);
  std::string tag(kTag, '\0');
  // The tag exists only after EncryptFinal, so it is read last.
  if (!EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()))
    throw CryptError("stream encryption failed");
  return std::string(kMagic) + nonce + tag + body;
}

std::string OpenStream(std::string_view sealed, std::string_view key) {
  if (key.empty()) throw CryptError("stream key is empty");
  if (sealed.size() < kMagic.size() + kNonce + kTag || sealed.substr(0, kMagic.size()) != kMagic)
    throw CryptError("not an encrypted stream file");
  const std::string_view nonce = sealed.substr(kMagic.size(), kNonce);
  // Copied because the set-tag control takes a non-const pointer.
  std::string tag(sealed.substr(kMagic.size() + kNonce, kTag));
  const std::string_view body = sealed.substr(kMagic.size() + kNonce + kTag);
  CipherCtx ctx = NewGcm(false, key, nonce);
  std::string plain(body.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  // The tag must be loaded before DecryptFinal, which returns 0 or less when it does not match. On
  // that path the partly decrypted text is thrown away with the exception.
  if (!EVP_DecryptUpdate(ctx.get(), Bytes(plain), &n, Bytes(body), static_cast<int>(body.size())) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) ||
      EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + n, &tail) <= 0)
    throw CryptError("encrypted stream is damaged or the key is wrong");
  plain.resize(n + tail);
  return plain;
}

// Reads in 64 KiB chunks until fread returns 0, then uses ferror to tell a read error from end of
// file.
std::string ReadWholeFile(const std::string& path) {
  std::unique_ptr<FILE, decltype(&fclose)> f(std::fopen(path.c_str(), "rb"), fclose);
  if (!f) throw CryptError("cannot open " + path);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  if (std::ferror(f.get())) throw CryptError("cannot read " + path);
  return out;
}

// "wb" truncates an existing file. A failed write can leave the file partly written.
void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::unique_ptr<FILE, decltype(&fclose)> f(std::fopen(path.c_str(), "wb"), fclose);
  if (!f) throw CryptError("cannot create " + path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0)
    throw CryptError("cannot write " + path);
}

}  // namespace nvcrypt
