// The entry points of libnvcrypt.so by ordinal. Each one is a thin shell: it runs one inner
// operation, turns a failure into the calling thread's last error and returns 0.
#include <cstdlib>
#include <cstring>
#include <functional>

#include <openssl/opensslv.h>

#include "cryptcore.h"
#include "nvcrypt/nvcrypt.h"
#include "nvplatform/export.h"

namespace {

// Per-thread state behind the entry points: each calling thread sees only its own copy, so one
// thread's failure never shows up in another thread's error text.
struct ThreadData {
  // Text that ordinal 40 hands back; Guard sets it on failure and empties it on success, so it
  // always describes the most recent guarded call on this thread.
  std::string lastError;
  // Set by ordinals 31 and 48 and cleared only by the full resets of ordinals 3 and 36.
  bool prepared = false;
  // Set by ordinal 48 and cleared by ordinal 49 or a full reset.
  bool loginThread = false;
};

thread_local ThreadData threadData;

// Runs one operation and reports 1 or 0. Every exception is caught here, so none crosses the C
// boundary; the message of a std::exception is kept, and anything else becomes a fixed text.
int Guard(const std::function<void()>& body) {
  try {
    body();
    threadData.lastError.clear();
    return 1;
  } catch (const std::exception& e) {
    threadData.lastError = e.what();
  } catch (...) {
    threadData.lastError = "unexpected failure";
  }
  return 0;
}

// A buffer for the caller, released through ordinal 4; NUL-terminated after its length.
char* Hand(const std::string& bytes) {
  // One extra byte holds the terminator, so an empty result still gives the caller a valid
  // one-byte buffer. It comes from malloc so that ordinal 4's free can release it.
  char* out = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!out) throw nvcrypt::CryptError("out of memory");
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = '\0';
  return out;
}

// The reported length excludes the terminator, and outlen may be null for callers that only need
// text.
void HandOut(const std::string& bytes, char** out, int* outlen = nullptr) {
  if (!out) throw nvcrypt::CryptError("no output pointer");
  *out = Hand(bytes);
  if (outlen) *outlen = static_cast<int>(bytes.size());
}

// A null pointer is accepted only with length 0 and then gives an empty view; a negative length is
// always refused.
std::string_view View(const char* data, int len) {
  if (len < 0 || (!data && len > 0)) throw nvcrypt::CryptError("bad length");
  return data ? std::string_view(data, static_cast<size_t>(len)) : std::string_view();
}

// Truncates to size-1 bytes and always terminates, so with size 8 a 20-character text yields its
// first 7 characters. A null or non-positive buffer is skipped silently, without raising an error.
void CopyText(const std::string& text, char* buf, int size) {
  if (!buf || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

// outlen is in and out: on entry it gives the buffer's capacity, and on success it receives the
// bytes written. When the buffer is too small, nothing is written and *outlen keeps its value.
void CopyDigest(const std::string& digest, unsigned char* out, int* outlen) {
  if (!out || !outlen || *outlen < static_cast<int>(digest.size()))
    throw nvcrypt::CryptError("output buffer too small");
  std::memcpy(out, digest.data(), digest.size());
  *outlen = static_cast<int>(digest.size());
}

// Only checks that the PEM marker is present, so a missing host, a missing value or other text all
// fail the same way.
std::string UserCert() {
  std::string cert = nvcrypt::HostText("SYS:USER:CERT");
  if (cert.find("BEGIN CERTIFICATE") == std::string::npos) throw nvcrypt::CryptError("the user has no certificate");
  return cert;
}

int CertText(const char* cert, const char* field, char** out) {
  return Guard([&] { HandOut(nvcrypt::CertField(cert ? cert : "", field), out); });
}

int Hmac(const char* digest, const char* in, int len, const char* key, int keylen, unsigned char* out, int* outlen) {
  return Guard([&] { CopyDigest(nvcrypt::Hmac(digest, View(in, len), View(key, keylen)), out, outlen); });
}

}  // namespace

// The version text is truncated to fit the buffer, never refused for size.
NV_EXPORT int nvcrypt_1(char* buf, int size) {
  return Guard([&] { CopyText(std::string("nvcrypt 1.0 on ") + OPENSSL_VERSION_TEXT, buf, size); });
}

// Binds the handle for every thread, not only the calling one, and leaves the last error
// untouched.
NV_EXPORT int nvcrypt_2(void* hostctx) {
  nvcrypt::BindHost(hostctx);
  return 1;
}

// Unbinds the host for the whole process but clears only the calling thread's state, including its
// last error.
NV_EXPORT int nvcrypt_3(void) {
  nvcrypt::BindHost(nullptr);
  threadData = ThreadData{};
  return 1;
}

// Releases buffers from any ordinal that returns char** output.
NV_EXPORT void nvcrypt_4(void* buffer) { std::free(buffer); }

// out must hold len bytes; a length of zero or less copies nothing.
NV_EXPORT int nvcrypt_6(unsigned char* out, int len) {
  return Guard([&] {
    const std::string bytes = nvcrypt::RandomBytes(len);
    if (len > 0) std::memcpy(out, bytes.data(), bytes.size());
  });
}

NV_EXPORT int nvcrypt_8(int alg, const char* in, int len, unsigned char* out, int* outlen) {
  return Guard([&] { CopyDigest(nvcrypt::Digest(alg, View(in, len)), out, outlen); });
}

NV_EXPORT int nvcrypt_10(const char* cert, const char* field, char** out) {
  return CertText(cert, field ? field : "", out);
}

NV_EXPORT int nvcrypt_14(const char* in, int len, const char* key, int keylen, unsigned char* out, int* outlen) {
  return Hmac("SHA256", in, len, key, keylen, out, outlen);
}

NV_EXPORT int nvcrypt_16(const unsigned char* in, int len, char** out) {
  return Guard([&] { HandOut(nvcrypt::Hex(View(reinterpret_cast<const char*>(in), len)), out); });
}

// RC4; without a key the library's own RC4 key (setting NVCRYPT_RC4_KEY).
NV_EXPORT int nvcrypt_17(const char* in, int len, const char* key, int keylen, char* out) {
  // A keylen of zero or less selects the configured key and ignores the key pointer. The caller's
  // out buffer receives the whole result unchecked, so it must be sized for it.
  return Guard([&] {
    const std::string k = keylen > 0 ? std::string(View(key, keylen)) : nvcrypt::Rc4KeySetting();
    const std::string result = nvcrypt::Rc4(View(in, len), k);
    if (!result.empty()) std::memcpy(out, result.data(), result.size());
  });
}

NV_EXPORT int nvcrypt_18(const char* cert, int* days) {
  return Guard([&] { *days = nvcrypt::CertDaysLeft(cert ? cert : ""); });
}

// The key here is NUL-terminated text, not a counted buffer; a null key acts as an empty one.
NV_EXPORT int nvcrypt_19(int alg, const char* key, const char* in, int len, char* out) {
  return Guard([&] {
    const std::string result = nvcrypt::SymkeyCrypt(alg, key ? key : "", View(in, len));
    if (!result.empty()) std::memcpy(out, result.data(), result.size());
  });
}

// Each case returns from the lambda, so no case falls through. The digest query hex-encodes the
// SHA-1 of arg, and the other queries ignore arg and read the user's certificate from the host.
NV_EXPORT int nvcrypt_20(int query, const char* arg, int arglen, char** out, int* outlen) {
  return Guard([&] {
    switch (query) {
      case NVCRYPT_Q_DIGEST:
        return HandOut(nvcrypt::Hex(nvcrypt::Digest(NVCRYPT_DIGEST_SHA1, View(arg, arglen))), out, outlen);
      case NVCRYPT_Q_PUBKEY:
        return HandOut(nvcrypt::PublicKeyPem(UserCert()), out, outlen);
      case NVCRYPT_Q_KYID:
        return HandOut(nvcrypt::KeyId(UserCert()), out, outlen);
      case NVCRYPT_Q_CERT:
        return HandOut(UserCert(), out, outlen);
      default:
        throw nvcrypt::CryptError("unknown query " + std::to_string(query));
    }
  });
}

// Behaves exactly like ordinal 19, with the same arguments and result.
NV_EXPORT int nvcrypt_21(int alg, const char* key, const char* in, int len, char* out) {
  return nvcrypt_19(alg, key, in, len, out);
}

NV_EXPORT int nvcrypt_22(const char* in, int len, const char* key, int keylen, unsigned char* out, int* outlen) {
  return Hmac("MD5", in, len, key, keylen, out, outlen);
}

NV_EXPORT int nvcrypt_23(const char* in, int len, const char* key, int keylen, unsigned char* out, int* outlen) {
  return Hmac("SHA1", in, len, key, keylen, out, outlen);
}

// If the host has no key file value, an empty path is passed on and the signing step decides the
// failure.
NV_EXPORT int nvcrypt_25(const char* in, int len, char** signature) {
  return Guard(
      [&] { HandOut(nvcrypt::SignWithKeyFile(nvcrypt::HostText("SYS:USER:KEYFILE"), View(in, len)), signature); });
}

// Returns 1 or 0 outside Guard, so it neither sets nor clears the last error.
NV_EXPORT int nvcrypt_28(void) {
  return nvcrypt::HostText("SYS:USER:CERT").find("BEGIN CERTIFICATE") != std::string::npos ? 1 : 0;
}

// Uses the configured stream key, whereas ordinal 32 takes the key from the caller.
NV_EXPORT int nvcrypt_29(const char* file, char** out, int* outlen) {
  return Guard([&] {
    HandOut(nvcrypt::OpenStream(nvcrypt::ReadWholeFile(file ? file : ""), nvcrypt::StreamKeySetting()), out, outlen);
  });
}

NV_EXPORT int nvcrypt_30(const char* file, const char* in, int len) {
  return Guard([&] {
    nvcrypt::WriteWholeFile(file ? file : "", nvcrypt::SealStream(View(in, len), nvcrypt::StreamKeySetting()));
  });
}

// owner is checked only for zero. The error buffer is assumed to hold NVCRYPT_THREAD_ERROR_SIZE
// bytes and receives an empty string on success.
NV_EXPORT int nvcrypt_31(uint32_t owner, char* error) {
  const int ok = Guard([&] {
    if (owner == 0) throw nvcrypt::CryptError("no owner thread");
    threadData.prepared = true;
  });
  CopyText(ok ? std::string() : threadData.lastError, error, NVCRYPT_THREAD_ERROR_SIZE);
  return ok;
}

NV_EXPORT int nvcrypt_32(const char* file, const unsigned char* key, int keylen, char** out, int* outlen) {
  return Guard([&] {
    const auto k = View(reinterpret_cast<const char*>(key), keylen);
    HandOut(nvcrypt::OpenStream(nvcrypt::ReadWholeFile(file ? file : ""), k), out, outlen);
  });
}

// A zero-length key reaches SealStream and is refused there as empty.
NV_EXPORT int nvcrypt_33(const char* file, const unsigned char* key, int keylen, const char* in, int len) {
  return Guard([&] {
    const auto k = View(reinterpret_cast<const char*>(key), keylen);
    nvcrypt::WriteWholeFile(file ? file : "", nvcrypt::SealStream(View(in, len), k));
  });
}

// salt and saltlen follow CopyDigest's in/out length rule.
NV_EXPORT int nvcrypt_34(const char* password, unsigned char* salt, int* saltlen) {
  return Guard([&] { CopyDigest(nvcrypt::PasswordSalt(password ? password : ""), salt, saltlen); });
}

// Resets only this thread's state and leaves the bound host in place.
NV_EXPORT int nvcrypt_36(void) {
  threadData = ThreadData{};
  return 1;
}

// A mismatch is turned into a thrown error so that ordinal 40 can explain it. Both a mismatch and
// a failed check therefore return 0.
NV_EXPORT int nvcrypt_39(const char* data, int len, const char* signature, const char* cert) {
  int valid = 0;
  const int ok = Guard([&] {
    valid = nvcrypt::Verify(View(data, len), signature ? signature : "", cert ? cert : "") ? 1 : 0;
    if (!valid) throw nvcrypt::CryptError("signature does not match");
  });
  return ok && valid;
}

// Runs outside Guard, so reading the error does not clear it.
NV_EXPORT int nvcrypt_40(char* buf, int size) {
  CopyText(threadData.lastError, buf, size);
  return 1;
}

NV_EXPORT int nvcrypt_41(const char* in, int len, const char* key, int keylen, char** out, int* outlen) {
  return Guard([&] { HandOut(nvcrypt::Des(true, View(in, len), View(key, keylen)), out, outlen); });
}

NV_EXPORT int nvcrypt_42(const char* in, int len, const char* key, int keylen, char** out, int* outlen) {
  return Guard([&] { HandOut(nvcrypt::Des(false, View(in, len), View(key, keylen)), out, outlen); });
}

// No length is passed for key, so the caller must size it for whatever PasswordKey returns.
NV_EXPORT int nvcrypt_43(const char* password, const unsigned char* salt, int saltlen, unsigned char* key) {
  return Guard([&] {
    const std::string k =
        nvcrypt::PasswordKey(password ? password : "", View(reinterpret_cast<const char*>(salt), saltlen));
    std::memcpy(key, k.data(), k.size());
  });
}

NV_EXPORT int nvcrypt_44(const char* cert, char** out) { return CertText(cert, "SN", out); }
NV_EXPORT int nvcrypt_45(const char* cert, char** out) { return CertText(cert, "SUBJECT", out); }
NV_EXPORT int nvcrypt_46(const char* cert, char** out) { return CertText(cert, "ISSUER", out); }
NV_EXPORT int nvcrypt_47(const char* cert, char** out) { return CertText(cert, "NOTAFTER", out); }

NV_EXPORT int nvcrypt_48(void) {
  threadData.prepared = true;
  threadData.loginThread = true;
  return 1;
}

// Leaves the prepared flag set.
NV_EXPORT int nvcrypt_49(void) {
  threadData.loginThread = false;
  return 1;
}

// The common name of the user's certificate.
NV_EXPORT int nvcrypt_50(char** out) {
  return Guard([&] { HandOut(nvcrypt::CertField(UserCert(), "CN"), out); });
}

// The key number: the serial number of the user's certificate; fails when there is none.
NV_EXPORT int nvcrypt_51(int, char** out) {
  // The integer argument is ignored.
  return Guard([&] { HandOut(nvcrypt::CertField(UserCert(), "SN"), out); });
}
