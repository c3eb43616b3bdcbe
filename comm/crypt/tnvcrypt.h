#pragma once
// TNVCrypt: the cryptographic services over the client's crypto library (libnvcrypt.so, bound by
// ordinal; C surface in platform/crypt/include/nvcrypt/nvcrypt.h). Library failures raise
// TException with the library's error text; the Load* operations return false instead.
//
// Two keys are settings (docs/platform-crypt.md): the digest key of MD5 (KX_DIGEST_KEY) and the
// file key of the client's encrypted text files (KX_FILE_KEY). Neither is ever logged.
#include <cstdint>
#include <thread>

#include "formats/nvproperty.h"

class TIni;
class TIniPlus;

struct TNVCryptKeys {
  NVString digestKey;
  NVString fileKey;
  // The settings from the environment, with the client's defaults.
  static TNVCryptKeys FromSettings();
};

class TNVCrypt {
 public:
  // Binds the library behind handle (a dlopen handle). mainThreadId is the host's
  // SYS:BASE:MAINTHREADID (start-up reads it). Raises TException "NVFR037" when a required
  // entry point is missing.
  TNVCrypt(void* handle, NVString appName, std::uint64_t mainThreadId = 0,
           TNVCryptKeys keys = TNVCryptKeys::FromSettings());
  virtual ~TNVCrypt();
  TNVCrypt(const TNVCrypt&) = delete;
  TNVCrypt& operator=(const TNVCrypt&) = delete;

  void Init(void* handle);
  const NVString& AppName() const { return appName_; }
  std::thread::id OwnerThread() const { return owner_; }
  std::uint32_t OwnerThreadId() const { return ownerTid_; }
  std::uint64_t MainThreadId() const { return mainThreadId_; }

  // Per-thread preparation: ordinal 31 with the owner (or given) thread id; 48 for a login
  // thread. Raise TException with the library's text on failure.
  void InitThreadGlobalData();
  void InitThreadGlobalData(std::uint32_t threadId);
  void LoginThreadInit();
  NVString GetLastError();

  // Certificates and keys of the logged-in user.
  NVString GetKeyNo(int flag = 0);  // empty when the user has no key
  NVString MyPublicKey(const NVString& id = NVString());
  NVString GetKYID(const NVString& id = NVString());
  NVString ReadCert();
  NVString GetCertField(const NVString& cert, const NVString& field);

  // Ciphers and digests.
  NVString EncodeRC4Base64(const NVString& text);
  NVString DecodeRC4Base64(const NVString& text);
  NVString RC4_Bytes(const NVString& text, const NVString& key);
  NVString SEHMAC_MD5(const NVString& text, const NVString& key);
  NVString SEHMAC_SHA1(const NVString& text, const NVString& key);
  // Base64 of HMAC-MD5 under the digest key; empty for an empty text.
  NVString MD5(const NVString& text);
  NVString SEDigest(const NVString& text);
  // Same-length cipher 513; the text unchanged when key is empty.
  NVString SymkeyEncrypt(const NVString& text, const NVString& key);
  NVString SymkeyDecrypt(const NVString& text, const NVString& key);
  NVString EncryptDes(const NVString& text, const NVString& key);
  NVString DecryptDes(const NVString& text, const NVString& key);
  bool VerifySignature(const NVString& data, const NVString& signature, const NVString& certificate);
  void Sign(const NVString& text, NVString& signature);

  // Encrypted stream files of the library.
  bool LoadEncryptStream(const NVString& file, NVString& text);
  bool SaveEncryptStream(const NVString& file, const NVString& text);
  bool LoadEncryptStreamWithKey(const NVString& file, NVString& text, const NVString& key);
  bool SaveEncryptStreamWithKey(const NVString& file, const NVString& text, const NVString& key);
  bool LoadEncryptStreamWithPwd(const NVString& file, NVString& text, const NVString& password);
  bool SaveEncryptStreamWithPwd(const NVString& file, const NVString& text, const NVString& password);
  bool LoadEncryptProp(const NVString& file, NVProperty& record);
  bool LoadEncryptIni(const NVString& file, TIni& ini);
  bool LoadEncryptIniPlus(const NVString& file, TIniPlus& ini);

  // The client's encrypted text files (cipher 513 under the file key). Reading a missing file
  // creates it empty. Content that does not decrypt to plausible text, even after a second
  // decryption, raises "非法文件：" and the path; a read failure "read file error:" and the path.
  void ReadNVEncryptedFile(const NVString& path, NVString& text);
  void WriteNVEncryptedFile(const NVString& path, const NVString& text);
  // Plausibility of decrypted text: bytes below 0x80 are TAB, LF, CR or printable; a byte of
  // 0x80 or above is taken with the byte after it.
  static bool IsPlausibleText(const NVString& text);

 private:
  template <typename F>
  F Fn(int ordinal) const;
  [[noreturn]] void Fail(const char* what);
  NVString TakeBuffer(char* buffer, int length = -1);
  NVString Query(int query, const NVString& arg);
  NVString PasswordKey(const NVString& password);

  void* lib_ = nullptr;
  NVString appName_;
  std::thread::id owner_;
  std::uint32_t ownerTid_ = 0;  // the kernel's id of the constructing thread, for ordinal 31
  std::uint64_t mainThreadId_;
  TNVCryptKeys keys_;
  void* entries_[52] = {};
};
