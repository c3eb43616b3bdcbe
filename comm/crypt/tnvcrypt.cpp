/*
 * Wraps the crypto library the caller has loaded. Init resolves each entry point by ordinal into a
 * 52-slot table, and every operation casts its slot through Fn and calls it. Buffers the library
 * allocates are copied by TakeBuffer and handed back to ordinal 4. Failures go through Fail, which
 * prefers the library's own last-error text over a fixed message, while the Load* and Save* stream
 * operations answer false instead of throwing. The client's encrypted text files sit on top: a
 * same-length symmetric cipher under the file key, checked for plausible text after decryption.
 */
#include "comm/crypt/tnvcrypt.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "formats/base64.h"
#include "formats/texception.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "formats/tproperties.h"
#include "nvcrypt/nvcrypt.h"

namespace {

// Ordinals that must resolve, or Init throws NVFR037; all are below 52, the size of the entry
// table.
constexpr int kRequired[] = {1,  2,  3,  4,  6,  8,  10, 14, 16, 17, 18, 19, 20, 21, 22, 23, 25, 28,
                             29, 30, 32, 33, 34, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
// Ordinals that may be absent; their slots stay null, and InitThreadGlobalData tests for that.
constexpr int kOptional[] = {31, 36};

// An environment variable's value, or the fallback when it is unset or set to an empty string.
NVString Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? NVString(value) : NVString(fallback);
}

int Len(const NVString& s) { return static_cast<int>(s.size()); }

// Reads the whole file in 64 KiB chunks; an open failure or a read error throws read file error:
// with the path, and an empty file gives an empty text.
NVString ReadFileBytes(const NVString& path) {
  std::unique_ptr<FILE, decltype(&fclose)> f(std::fopen(path.c_str(), "rb"), fclose);
  if (!f) throw TException("read file error:" + path);
  NVString out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  if (std::ferror(f.get())) throw TException("read file error:" + path);
  return out;
}

}  // namespace

TNVCryptKeys TNVCryptKeys::FromSettings() {
  return {Setting("KX_DIGEST_KEY", "qvx40275163"), Setting("KX_FILE_KEY", "tarnolix4061753")};
}

TNVCrypt::TNVCrypt(void* handle, NVString appName, std::uint64_t mainThreadId, TNVCryptKeys keys)
    : appName_(std::move(appName)), mainThreadId_(mainThreadId), keys_(std::move(keys)) {
  Init(handle);
}

TNVCrypt::~TNVCrypt() = default;

// Resolves into a local zeroed table and copies it into entries_ only after every required ordinal
// is found, so a failing Init leaves the previous table and handle untouched. It records the
// caller both as a std::thread id and as the kernel thread id that ordinal 31 takes.
void TNVCrypt::Init(void* handle) {
  if (!handle) throw TException("NVFR037");
  void* found[52] = {};
  for (int ordinal : kRequired) {
    // Exported symbols are nvcrypt_ followed by the decimal ordinal, e.g. nvcrypt_20 for the
    // certificate query.
    found[ordinal] = dlsym(handle, ("nvcrypt_" + std::to_string(ordinal)).c_str());
    if (!found[ordinal]) throw TException("NVFR037");
  }
  for (int ordinal : kOptional) found[ordinal] = dlsym(handle, ("nvcrypt_" + std::to_string(ordinal)).c_str());
  std::copy(std::begin(found), std::end(found), entries_);
  lib_ = handle;
  owner_ = std::this_thread::get_id();
  ownerTid_ = static_cast<std::uint32_t>(gettid());
}

// A null slot, such as an absent optional ordinal, comes back as a null F.
template <typename F>
F TNVCrypt::Fn(int ordinal) const {
  return reinterpret_cast<F>(entries_[ordinal]);
}

void TNVCrypt::Fail(const char* what) {
  NVString text = GetLastError();
  throw TException(text.empty() ? NVString(what) : text);
}

// A null buffer gives an empty text without calling ordinal 4. A negative length means a
// NUL-terminated buffer; otherwise exactly length bytes are copied, embedded zeros included,
// before the buffer is released.
NVString TNVCrypt::TakeBuffer(char* buffer, int length) {
  if (!buffer) return {};
  NVString text = length < 0 ? NVString(buffer) : NVString(buffer, static_cast<size_t>(length));
  Fn<nvcrypt_free_fn>(4)(buffer);
  return text;
}

void TNVCrypt::InitThreadGlobalData() { InitThreadGlobalData(ownerTid_); }

// Does nothing when the library lacks ordinal 31. The error text ends at its first NUL, or one
// byte short of the buffer's end.
void TNVCrypt::InitThreadGlobalData(std::uint32_t threadId) {
  auto fn = Fn<nvcrypt_thread_init_fn>(31);
  if (!fn) return;
  char error[NVCRYPT_THREAD_ERROR_SIZE] = {};
  if (!fn(threadId, error)) throw TException(NVString(error, strnlen(error, sizeof error - 1)));
}

void TNVCrypt::LoginThreadInit() {
  if (!Fn<nvcrypt_login_init_fn>(48)()) Fail("LoginThreadInit failed");
}

NVString TNVCrypt::GetLastError() {
  char buf[512] = {};
  Fn<nvcrypt_last_error_fn>(40)(buf, sizeof buf);
  return NVString(buf);
}

// A failing ordinal 51 is not an error here: it gives an empty text, which callers read as no key.
NVString TNVCrypt::GetKeyNo(int flag) {
  char* out = nullptr;
  if (!Fn<nvcrypt_key_no_fn>(51)(flag, &out)) return {};
  return TakeBuffer(out);
}

// Shared by the four query wrappers below; the query kind selects what ordinal 20 returns for arg,
// copied by its reported length.
NVString TNVCrypt::Query(int query, const NVString& arg) {
  char* out = nullptr;
  int len = 0;
  if (!Fn<nvcrypt_query_fn>(20)(query, arg.data(), Len(arg), &out, &len)) Fail("certificate query failed");
  return TakeBuffer(out, len);
}

NVString TNVCrypt::MyPublicKey(const NVString& id) { return Query(NVCRYPT_Q_PUBKEY, id); }
NVString TNVCrypt::GetKYID(const NVString& id) { return Query(NVCRYPT_Q_KYID, id); }
NVString TNVCrypt::ReadCert() { return Query(NVCRYPT_Q_CERT, {}); }
NVString TNVCrypt::SEDigest(const NVString& text) { return Query(NVCRYPT_Q_DIGEST, text); }

NVString TNVCrypt::GetCertField(const NVString& cert, const NVString& field) {
  char* out = nullptr;
  if (!Fn<nvcrypt_cert_field_fn>(10)(cert.c_str(), field.c_str(), &out)) Fail("GetCertField failed");
  return TakeBuffer(out);
}

// Ordinal 17 writes into a buffer sized to the text, so the output is as long as the input.
NVString TNVCrypt::RC4_Bytes(const NVString& text, const NVString& key) {
  NVString out(text.size(), '\0');
  if (!Fn<nvcrypt_rc4_fn>(17)(text.data(), Len(text), key.data(), Len(key), out.data())) Fail("RC4 failed");
  return out;
}

// No key: the library's own RC4 key.
NVString TNVCrypt::EncodeRC4Base64(const NVString& text) { return Base64::Encode(RC4_Bytes(text, {})); }
NVString TNVCrypt::DecodeRC4Base64(const NVString& text) { return RC4_Bytes(Base64::Decode(text), {}); }

// Ordinal 22 writes at most 64 bytes and sets len to the count written; the result is raw bytes,
// not text.
NVString TNVCrypt::SEHMAC_MD5(const NVString& text, const NVString& key) {
  unsigned char out[64];
  int len = sizeof out;
  if (!Fn<nvcrypt_hmac_fn>(22)(text.data(), Len(text), key.data(), Len(key), out, &len)) Fail("HMAC-MD5 failed");
  return NVString(reinterpret_cast<char*>(out), len);
}

NVString TNVCrypt::SEHMAC_SHA1(const NVString& text, const NVString& key) {
  unsigned char out[64];
  int len = sizeof out;
  if (!Fn<nvcrypt_hmac_fn>(23)(text.data(), Len(text), key.data(), Len(key), out, &len)) Fail("HMAC-SHA1 failed");
  return NVString(reinterpret_cast<char*>(out), len);
}

// The Base64 of HMAC-MD5 keyed by the digest key, not a plain MD5; an empty text gives an empty
// result.
NVString TNVCrypt::MD5(const NVString& text) {
  if (text.empty()) return {};
  return Base64::Encode(SEHMAC_MD5(text, keys_.digestKey));
}

// An empty key or text returns the input unchanged. Ordinals 21 and 19 both write output as long
// as the input.
NVString TNVCrypt::SymkeyEncrypt(const NVString& text, const NVString& key) {
  if (key.empty() || text.empty()) return text;
  NVString out(text.size(), '\0');
  if (!Fn<nvcrypt_symkey_fn>(21)(NVCRYPT_ALG_SYMKEY, key.c_str(), text.data(), Len(text), out.data()))
    Fail("SymkeyEncrypt failed");
  return out;
}

NVString TNVCrypt::SymkeyDecrypt(const NVString& text, const NVString& key) {
  if (key.empty() || text.empty()) return text;
  NVString out(text.size(), '\0');
  if (!Fn<nvcrypt_symkey_fn>(19)(NVCRYPT_ALG_SYMKEY, key.c_str(), text.data(), Len(text), out.data()))
    Fail("SymkeyDecrypt failed");
  return out;
}

// The library allocates the output and reports its length, which TakeBuffer copies exactly.
NVString TNVCrypt::EncryptDes(const NVString& text, const NVString& key) {
  char* out = nullptr;
  int len = 0;
  if (!Fn<nvcrypt_des_fn>(41)(text.data(), Len(text), key.data(), Len(key), &out, &len)) Fail("EncryptDes failed");
  return TakeBuffer(out, len);
}

NVString TNVCrypt::DecryptDes(const NVString& text, const NVString& key) {
  char* out = nullptr;
  int len = 0;
  if (!Fn<nvcrypt_des_fn>(42)(text.data(), Len(text), key.data(), Len(key), &out, &len)) Fail("DecryptDes failed");
  return TakeBuffer(out, len);
}

// Only a return of exactly 1 counts as verified; any other value gives false without throwing.
bool TNVCrypt::VerifySignature(const NVString& data, const NVString& signature, const NVString& certificate) {
  return Fn<nvcrypt_verify_fn>(39)(data.data(), Len(data), signature.c_str(), certificate.c_str()) == 1;
}

void TNVCrypt::Sign(const NVString& text, NVString& signature) {
  char* out = nullptr;
  if (!Fn<nvcrypt_sign_fn>(25)(text.data(), Len(text), &out)) Fail("Sign failed");
  signature = TakeBuffer(out);
}

// On failure this returns false and leaves text as it was.
bool TNVCrypt::LoadEncryptStream(const NVString& file, NVString& text) {
  char* out = nullptr;
  int len = 0;
  if (!Fn<nvcrypt_load_stream_fn>(29)(file.c_str(), &out, &len)) return false;
  text = TakeBuffer(out, len);
  return true;
}

bool TNVCrypt::SaveEncryptStream(const NVString& file, const NVString& text) {
  return Fn<nvcrypt_save_stream_fn>(30)(file.c_str(), text.data(), Len(text)) == 1;
}

bool TNVCrypt::LoadEncryptStreamWithKey(const NVString& file, NVString& text, const NVString& key) {
  char* out = nullptr;
  int len = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!Fn<nvcrypt_load_stream_key_fn>(32)(file.c_str(), k, Len(key), &out, &len)) return false;
  text = TakeBuffer(out, len);
  return true;
}

bool TNVCrypt::SaveEncryptStreamWithKey(const NVString& file, const NVString& text, const NVString& key) {
  auto* k = reinterpret_cast<const unsigned char*>(key.data());
  return Fn<nvcrypt_save_stream_key_fn>(33)(file.c_str(), k, Len(key), text.data(), Len(text)) == 1;
}

// Ordinal 34 makes a salt of up to 64 bytes from the password, then ordinal 43 turns password and
// salt into a fixed-size key. Either step failing gives an empty text, which the WithPwd
// operations treat as failure.
NVString TNVCrypt::PasswordKey(const NVString& password) {
  unsigned char salt[64];
  int saltLen = sizeof salt;
  unsigned char key[NVCRYPT_PWD_KEY_SIZE];
  if (!Fn<nvcrypt_pwd_salt_fn>(34)(password.c_str(), salt, &saltLen) ||
      !Fn<nvcrypt_pwd_key_fn>(43)(password.c_str(), salt, saltLen, key))
    return {};
  return NVString(reinterpret_cast<char*>(key), sizeof key);
}

bool TNVCrypt::LoadEncryptStreamWithPwd(const NVString& file, NVString& text, const NVString& password) {
  const NVString key = PasswordKey(password);
  return !key.empty() && LoadEncryptStreamWithKey(file, text, key);
}

bool TNVCrypt::SaveEncryptStreamWithPwd(const NVString& file, const NVString& text, const NVString& password) {
  const NVString key = PasswordKey(password);
  return !key.empty() && SaveEncryptStreamWithKey(file, text, key);
}

// The record is cleared first, so a caller holds an empty record after any failure.
bool TNVCrypt::LoadEncryptProp(const NVString& file, NVProperty& record) {
  record.clear();
  NVString text;
  if (!LoadEncryptStream(file, text)) return false;
  TProperties props;
  // A text that is no property text (a broken file, another key's output) is a failure, not an
  // empty or partial record.
  if (!props.LoadFromStream(std::string_view(text))) return false;
  record = props.Map();
  return true;
}

// Only a failed decryption returns false; the parse result is not checked.
bool TNVCrypt::LoadEncryptIni(const NVString& file, TIni& ini) {
  ini.Clear();
  NVString text;
  if (!LoadEncryptStream(file, text)) return false;
  ini.LoadFromStream(text);
  return true;
}

bool TNVCrypt::LoadEncryptIniPlus(const NVString& file, TIniPlus& ini) {
  ini.Clear();
  NVString text;
  if (!LoadEncryptStream(file, text)) return false;
  ini.LoadStream(text);
  return true;
}

// A byte of 0x80 or above passes together with the byte after it, and one in the last position
// ends the loop. Example: 41 B0 0A 42 passes, with 0A taken as part of the pair, while 41 01 fails
// on the control byte 01.
bool TNVCrypt::IsPlausibleText(const NVString& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ++i;
      continue;
    }
    if (c != '\t' && c != '\n' && c != '\r' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

// A missing file, or one whose existence cannot be checked, is created as the encryption of an
// empty text and reads as empty. Otherwise the content is decrypted once, and again when the
// result is not plausible. If it still fails, the read throws with the path, leaving text cleared.
void TNVCrypt::ReadNVEncryptedFile(const NVString& path, NVString& text) {
  text.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    WriteNVEncryptedFile(path, {});
    return;
  }
  const NVString content = ReadFileBytes(path);
  NVString plain = SymkeyDecrypt(content, keys_.fileKey);
  if (!IsPlausibleText(plain)) plain = SymkeyDecrypt(plain, keys_.fileKey);
  if (!IsPlausibleText(plain)) throw TException("\xB7\xC7\xB7\xA8\xCE\xC4\xBC\xFE\xA3\xBA" + path);
  text = std::move(plain);
}

// Succeeds only when every byte is written and flushed; otherwise it throws write file error: with
// the path.
void TNVCrypt::WriteNVEncryptedFile(const NVString& path, const NVString& text) {
  const NVString content = SymkeyEncrypt(text, keys_.fileKey);
  std::unique_ptr<FILE, decltype(&fclose)> f(std::fopen(path.c_str(), "wb"), fclose);
  if (!f || std::fwrite(content.data(), 1, content.size(), f.get()) != content.size() || std::fflush(f.get()) != 0)
    throw TException("write file error:" + path);
}
