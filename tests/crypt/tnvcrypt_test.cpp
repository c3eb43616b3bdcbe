// TNVCrypt over the real crypto library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "comm/crypt/tnvcrypt.h"
#include "formats/base64.h"
#include "formats/texception.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"

namespace {

const NVString kIllegal = "\xB7\xC7\xB7\xA8\xCE\xC4\xBC\xFE\xA3\xBA";  // 非法文件：

// Only the crypto library is loaded; no host context is bound, so user-certificate queries find
// nothing.
class TNVCryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    dir_ = std::filesystem::temp_directory_path() / ("tnvcrypt_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    crypt_ = std::make_unique<TNVCrypt>(lib_, "Kestrine");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  NVString Path(const char* name) const { return (dir_ / name).string(); }

  // Reads the whole file as bytes; a missing file gives an empty string.
  static NVString ReadRaw(const NVString& path) {
    std::ifstream in(path, std::ios::binary);
    return NVString(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the next line reads them.
  static void WriteRaw(const NVString& path, const NVString& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  void* lib_ = nullptr;
  std::filesystem::path dir_;
  std::unique_ptr<TNVCrypt> crypt_;
};

// The expected digest is computed with OpenSSL's HMAC-MD5 directly, 16 raw bytes, apart from
// TNVCrypt.
NVString ReferenceHmacMd5(const NVString& text, const NVString& key) {
  unsigned char out[16];
  unsigned int len = 0;
  HMAC(EVP_md5(), key.data(), key.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &len);
  return NVString(reinterpret_cast<char*>(out), len);
}

}  // namespace

// dlopen(nullptr) gives the test program's own handle, which lacks the crypto entry points, so the
// constructor throws with code NVFR037.
TEST_F(TNVCryptTest, MissingRequiredEntryPointIsNVFR037) {
  void* self = dlopen(nullptr, RTLD_NOW);
  try {
    TNVCrypt bad(self, "Kestrine");
    FAIL() << "bound a library without the crypto entry points";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "NVFR037");
  }
}

// Empty text gives an empty string, not the encoding of a digest; otherwise 16 digest bytes
// base64-encode to 24 characters (6 groups of 3 bytes, the last padded, times 4).
TEST_F(TNVCryptTest, Md5IsBase64OfHmacMd5UnderTheDigestKey) {
  EXPECT_EQ(crypt_->MD5(""), "");
  const NVString text = "\xD5\xC5\xC8\xFD password 123";
  const NVString md5 = crypt_->MD5(text);
  EXPECT_EQ(md5.size(), 24u);
  EXPECT_EQ(md5, Base64::Encode(ReferenceHmacMd5(text, "qvx40275163")));

  // The first element of the last argument replaces the digest key; the second is the file key, as
  // the test below shows by changing only that one.
  TNVCrypt other(lib_, "Kestrine", 0, {"another-digest-key", "tarnolix4061753"});
  EXPECT_EQ(other.MD5(text), Base64::Encode(ReferenceHmacMd5(text, "another-digest-key")));
}

TEST_F(TNVCryptTest, SymkeyWithEmptyKeyIsIdentityAndOtherwiseSameLength) {
  // The length constructor keeps the embedded NUL: 9 bytes.
  const NVString text("abc\0\xff def", 9);
  // An empty key returns the input unchanged both ways; a non-empty key keeps the length but
  // changes the bytes.
  EXPECT_EQ(crypt_->SymkeyEncrypt(text, ""), text);
  EXPECT_EQ(crypt_->SymkeyDecrypt(text, ""), text);
  const NVString cipher = crypt_->SymkeyEncrypt(text, "pw");
  EXPECT_EQ(cipher.size(), text.size());
  EXPECT_NE(cipher, text);
  EXPECT_EQ(crypt_->SymkeyDecrypt(cipher, "pw"), text);
}

TEST_F(TNVCryptTest, Rc4Base64RoundTripAndDes) {
  const NVString text = "\xBF\xCD\xBB\xA7 ACC=123";
  EXPECT_EQ(crypt_->DecodeRC4Base64(crypt_->EncodeRC4Base64(text)), text);
  // RC4 with the same key undoes itself.
  EXPECT_EQ(crypt_->RC4_Bytes(crypt_->RC4_Bytes(text, "k"), "k"), text);
  EXPECT_EQ(crypt_->DecryptDes(crypt_->EncryptDes(text, "deskey"), "deskey"), text);
  // A 5-byte input, shorter than one 8-byte DES block, throws.
  EXPECT_THROW(crypt_->DecryptDes("short", "deskey"), TException);
}

TEST_F(TNVCryptTest, EncryptedFileRoundTripAndMissingFile) {
  // Preset so the test shows that reading a missing file clears the text.
  NVString text = "stale";
  const NVString missing = Path("new.dat");
  // A missing file reads as empty text and is created.
  crypt_->ReadNVEncryptedFile(missing, text);
  EXPECT_EQ(text, "");
  ASSERT_TRUE(std::filesystem::exists(missing));

  const NVString plain = "[LIST]\r\nA=\xD6\xD0\xB9\xFA\tB\r\n";
  crypt_->WriteNVEncryptedFile(Path("f.dat"), plain);
  // File encryption keeps the length, as the symmetric cipher does.
  EXPECT_EQ(ReadRaw(Path("f.dat")).size(), plain.size());
  EXPECT_NE(ReadRaw(Path("f.dat")), plain);
  crypt_->ReadNVEncryptedFile(Path("f.dat"), text);
  EXPECT_EQ(text, plain);
}

// A file enciphered twice with the file key still reads as the plain text, as the reader decrypts
// a second time.
TEST_F(TNVCryptTest, DoublyEncipheredFileIsReadAfterSecondDecryption) {
  const NVString plain = "KEY=value\r\n";
  const NVString once = crypt_->SymkeyEncrypt(plain, "tarnolix4061753");
  WriteRaw(Path("twice.dat"), crypt_->SymkeyEncrypt(once, "tarnolix4061753"));
  NVString text;
  crypt_->ReadNVEncryptedFile(Path("twice.dat"), text);
  EXPECT_EQ(text, plain);
}

TEST_F(TNVCryptTest, ImplausibleContentIsRefusedWithThePath) {
  const NVString path = Path("bad.dat");
  // The 0x01 byte makes the decrypted text implausible; the message is the kIllegal prefix
  // followed by the file's path.
  WriteRaw(path, crypt_->SymkeyEncrypt(NVString("A=1\x01\r\n"), "tarnolix4061753"));
  NVString text = "kept?";
  try {
    crypt_->ReadNVEncryptedFile(path, text);
    FAIL() << "accepted a control byte";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), kIllegal + path);
  }
  // Written under another file key: neither decryption gives text.
  TNVCrypt other(lib_, "Kestrine", 0, {"qvx40275163", "another-file-key"});
  // 200 bytes of 'a' sealed under a different file key.
  other.WriteNVEncryptedFile(Path("foreign.dat"), NVString(200, 'a'));
  EXPECT_THROW(crypt_->ReadNVEncryptedFile(Path("foreign.dat"), text), TException);
}

// Tab, LF, CR and printable ASCII are accepted, and a byte at or above 0x80 takes the next byte
// with it unchecked; other control bytes, DEL and NUL are refused. Empty text is plausible.
TEST(TNVCryptPlausibility, Rules) {
  struct Case {
    NVString text;
    bool plausible;
  };
  const Case cases[] = {
      {"", true},
      {"tab\tlf\ncr\r~ ", true},
      {"\xD6\xD0", true},
      {NVString("\xD6\x01", 2), true},  // the byte after a lead byte is not tested
      {NVString("a\x01", 2), false},
      {"a\x7f", false},
      {NVString("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(TNVCrypt::IsPlausibleText(c.text), c.plausible) << c.text;
}

TEST_F(TNVCryptTest, LoadEncryptContainersFromStreams) {
  // Each container is written sealed with SaveEncryptStream and read back through the matching
  // loader.
  ASSERT_TRUE(crypt_->SaveEncryptStream(Path("sys.ini"), "[OTHER]\r\nCERT_RENEW_DAYS=30\r\n"));
  TIni ini;
  ASSERT_TRUE(crypt_->LoadEncryptIni(Path("sys.ini"), ini));
  EXPECT_EQ(ini.GetProperty("OTHER", "CERT_RENEW_DAYS"), "30");

  ASSERT_TRUE(crypt_->SaveEncryptStream(Path("lc.ini"), "[CURRENCY]\r\nCCYDGTCOD=USD ;CCYNBR=21 ;\r\n"));
  TIniPlus plus;
  ASSERT_TRUE(crypt_->LoadEncryptIniPlus(Path("lc.ini"), plus));
  EXPECT_EQ(plus.GetField("CURRENCY", "CCYNBR"), "21");

  ASSERT_TRUE(crypt_->SaveEncryptStream(Path("p.ini"), "B=2\r\nA=1\r\n"));
  // The preset OLD entry is gone after the load: the record holds only what the file held.
  NVProperty record{{"OLD", "x"}};
  ASSERT_TRUE(crypt_->LoadEncryptProp(Path("p.ini"), record));
  EXPECT_EQ(record, (NVProperty{{"A", "1"}, {"B", "2"}}));
  // Decrypted text that does not load as properties is a failure and leaves no record.
  ASSERT_TRUE(crypt_->SaveEncryptStream(Path("garbled.ini"), "A=1\r\n\x8F\x01no equals sign\r\n"));
  EXPECT_FALSE(crypt_->LoadEncryptProp(Path("garbled.ini"), record));
  EXPECT_TRUE(record.empty());

  // After the earlier successful load, a missing file returns false and leaves the ini with no
  // sections.
  EXPECT_FALSE(crypt_->LoadEncryptIni(Path("absent.ini"), ini));
  EXPECT_TRUE(ini.Sections().empty());

  // The password variant; a wrong password gives false rather than an exception.
  ASSERT_TRUE(crypt_->SaveEncryptStreamWithPwd(Path("pwd.bin"), "secret text", "p@ss"));
  NVString text;
  EXPECT_TRUE(crypt_->LoadEncryptStreamWithPwd(Path("pwd.bin"), text, "p@ss"));
  EXPECT_EQ(text, "secret text");
  EXPECT_FALSE(crypt_->LoadEncryptStreamWithPwd(Path("pwd.bin"), text, "wrong"));
}

TEST_F(TNVCryptTest, WorkerThreadPreparesItselfWithTheOwnersId) {
  // The owner thread's id is recorded at construction and is nonzero.
  EXPECT_NE(crypt_->OwnerThreadId(), 0u);
  std::thread worker([this] {
    // A second thread prepares its own data and login state before using the object; its digest
    // then matches the default key.
    EXPECT_NO_THROW(crypt_->InitThreadGlobalData());
    EXPECT_NO_THROW(crypt_->LoginThreadInit());
    EXPECT_EQ(crypt_->MD5("x"), Base64::Encode(ReferenceHmacMd5("x", "qvx40275163")));
  });
  worker.join();
  try {
    // An owner id of 0 is refused with "no owner thread".
    crypt_->InitThreadGlobalData(0);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "no owner thread");
  }
}

TEST_F(TNVCryptTest, LibraryFailuresCarryTheLibraryText) {
  try {
    // The library's error text becomes the exception message.
    crypt_->GetCertField("not a certificate", "SN");
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "not a PEM certificate");
  }
  // With no host bound, the key number is an empty string rather than an error.
  EXPECT_EQ(crypt_->GetKeyNo(), "");
  // The digest comes back as 40 lower-case hex characters.
  EXPECT_EQ(crypt_->SEDigest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
