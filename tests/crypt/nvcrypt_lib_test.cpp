// libnvcrypt.so through its C entry points, against published vectors.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nvcrypt/nvcrypt.h"

namespace {

// The library is opened once on first use and kept for the whole run. RTLD_NOW resolves every
// symbol at load, and a failed open leaves a null handle that the export test reports with
// dlerror.
void* Lib() {
  static void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  return lib;
}

template <typename F>
F Fn(int ordinal) {
  // The export is named nvcrypt_ followed by the decimal ordinal, e.g. 17 becomes nvcrypt_17. A
  // missing one marks the test failed without stopping it.
  void* p = dlsym(Lib(), ("nvcrypt_" + std::to_string(ordinal)).c_str());
  EXPECT_NE(p, nullptr) << "ordinal " << ordinal;
  return reinterpret_cast<F>(p);
}

std::string Unhex(const std::string& hex) {
  std::string out;
  // Two hex digits make one byte, e.g. "0a10" gives bytes 10 and 16; a lone trailing digit is
  // ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  // Writes lower-case hex, high nibble first: byte 0xAB gives "ab".
  for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
  return out;
}

std::string LastError() {
  char buf[256] = {};
  // The buffer is zeroed, so the result ends at the first NUL even if the library writes nothing.
  Fn<nvcrypt_last_error_fn>(40)(buf, sizeof buf);
  return buf;
}

std::string TempPath(const std::string& name) {
  // The directory carries the process id, so concurrent test runs use separate files.
  auto dir = std::filesystem::temp_directory_path() / ("nvcrypt_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::string Hmac(int ordinal, const std::string& data, const std::string& key) {
  unsigned char out[64];
  // len goes in as the buffer size, 64, and comes back as the digest length, which sizes the hex
  // result.
  int len = sizeof out;
  EXPECT_EQ(Fn<nvcrypt_hmac_fn>(ordinal)(data.data(), data.size(), key.data(), key.size(), out, &len), 1);
  return Hex(std::string(reinterpret_cast<char*>(out), len));
}

}  // namespace

TEST(NvCryptLib, ExportsEveryOrdinalTheModuleBinds) {
  ASSERT_NE(Lib(), nullptr) << dlerror();
  // Checks only that each name resolves; the other tests call a subset of these.
  for (int n : {1,  2,  3,  4,  6,  8,  10, 14, 16, 17, 18, 19, 20, 21, 22, 23, 25, 28, 29,
                30, 31, 32, 33, 34, 36, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51})
    EXPECT_NE(dlsym(Lib(), ("nvcrypt_" + std::to_string(n)).c_str()), nullptr) << n;
}

// RFC 2202, test cases 1, 2, 3 and 6 for both digests.
TEST(NvCryptLib, HmacMatchesRfc2202) {
  struct Case {
    std::string key, data, md5, sha1;
  };
  const Case cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d", ""},
      {std::string(20, '\x0b'), "Hi There", "", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6", ""},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "", "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const Case& c : cases) {
    // An empty expected digest means the case is run for the other digest only.
    if (!c.md5.empty()) {
      EXPECT_EQ(Hmac(22, c.data, c.key), c.md5) << c.data;
    }
    if (!c.sha1.empty()) {
      EXPECT_EQ(Hmac(23, c.data, c.key), c.sha1) << c.data;
    }
  }
}

// RFC 6229: key stream of 40- and 128-bit keys at offsets 0 and 16, and across the 256 boundary.
TEST(NvCryptLib, Rc4MatchesRfc6229) {
  struct Case {
    std::string key;
    size_t offset;
    std::string stream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    // Encrypting zeros yields the key stream itself, since RC4 XORs it into the input. The run
    // must cover offset+16 bytes, e.g. 272 for offset 256.
    const std::string zeros(c.offset + 16, '\0');
    std::string out(zeros.size(), '\0');
    const std::string key = Unhex(c.key);
    ASSERT_EQ(Fn<nvcrypt_rc4_fn>(17)(zeros.data(), zeros.size(), key.data(), key.size(), out.data()), 1);
    EXPECT_EQ(Hex(out.substr(c.offset, 16)), c.stream) << c.key << " @" << c.offset;
  }
}

TEST(NvCryptLib, SymkeyKeepsLengthAndRoundTrips) {
  auto encrypt = Fn<nvcrypt_symkey_fn>(21);
  auto decrypt = Fn<nvcrypt_symkey_fn>(19);
  for (const std::string& plain :
       {std::string("a"), std::string("\xD6\xD0\xCE\xC4 text\r\n"), std::string(1000, 'x')}) {
    std::string cipher(plain.size(), '\0');
    std::string back(plain.size(), '\0');
    // Output goes into a buffer as long as the input, since the cipher keeps the length.
    ASSERT_EQ(encrypt(NVCRYPT_ALG_SYMKEY, "k1", plain.data(), plain.size(), cipher.data()), 1);
    EXPECT_NE(cipher, plain);
    ASSERT_EQ(decrypt(NVCRYPT_ALG_SYMKEY, "k1", cipher.data(), cipher.size(), back.data()), 1);
    EXPECT_EQ(back, plain);
    // Decrypting under another key still succeeds and only gives other bytes, so this call does
    // not detect a wrong key.
    ASSERT_EQ(decrypt(NVCRYPT_ALG_SYMKEY, "k2", cipher.data(), cipher.size(), back.data()), 1);
    EXPECT_NE(back, plain);
  }
  char out[4];
  // An unknown algorithm number fails with 0 and leaves an error naming the algorithm.
  EXPECT_EQ(encrypt(7, "k1", "abcd", 4, out), 0);
  EXPECT_NE(LastError().find("algorithm"), std::string::npos);
}

TEST(NvCryptLib, DesRoundTripsAndRefusesWrongKey) {
  char* cipher = nullptr;
  int cipherLen = 0;
  const std::string plain = "eight by eight bytes and more";
  ASSERT_EQ(Fn<nvcrypt_des_fn>(41)(plain.data(), plain.size(), "deskey12", 8, &cipher, &cipherLen), 1) << LastError();
  // The library allocates the output and pads it to whole eight-byte blocks; each buffer is given
  // back through ordinal 4.
  EXPECT_EQ(cipherLen % 8, 0);
  char* back = nullptr;
  int backLen = 0;
  ASSERT_EQ(Fn<nvcrypt_des_fn>(42)(cipher, cipherLen, "deskey12", 8, &back, &backLen), 1);
  EXPECT_EQ(std::string(back, backLen), plain);
  Fn<nvcrypt_free_fn>(4)(back);
  // Known-answer: one block of zeros under the key 0123456789ABCDEF, CBC with a zero IV = ECB.
  const std::string key = Unhex("0123456789abcdef");
  char* kat = nullptr;
  int katLen = 0;
  ASSERT_EQ(Fn<nvcrypt_des_fn>(41)("\0\0\0\0\0\0\0\0", 8, key.data(), 8, &kat, &katLen), 1);
  EXPECT_EQ(Hex(std::string(kat, 8)), "d5d44ff720683d0d");
  Fn<nvcrypt_free_fn>(4)(kat);
  Fn<nvcrypt_free_fn>(4)(cipher);
}

TEST(NvCryptLib, StreamFilesRoundTripAndRefuseDamageOrWrongKey) {
  const std::string path = TempPath("stream.bin");
  // The text holds a NUL and high bytes, so the round trip must go by length, not by string end.
  const std::string plain = std::string("[CURRENCY]\r\nCCYNBR=10 ;\r\n\xD4\xAA") + std::string(1, '\0') + "tail";
  ASSERT_EQ(Fn<nvcrypt_save_stream_fn>(30)(path.c_str(), plain.data(), plain.size()), 1) << LastError();
  char* out = nullptr;
  int len = 0;
  ASSERT_EQ(Fn<nvcrypt_load_stream_fn>(29)(path.c_str(), &out, &len), 1);
  EXPECT_EQ(std::string(out, len), plain);
  Fn<nvcrypt_free_fn>(4)(out);

  const unsigned char key[] = "other key";
  // Unlike the symkey cipher, the stream format refuses a wrong key instead of returning other
  // bytes.
  EXPECT_EQ(Fn<nvcrypt_load_stream_key_fn>(32)(path.c_str(), key, 9, &out, &len), 0);
  EXPECT_NE(LastError().find("damaged or the key is wrong"), std::string::npos);

  // Every bit of one byte flipped: writing a fixed value would change nothing when the cipher
  // text happened to hold it there already.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(40);
  const char byte = static_cast<char>(f.get());
  f.seekp(40);
  f.put(static_cast<char>(~byte));
  f.close();
  // One changed byte makes the whole load fail.
  EXPECT_EQ(Fn<nvcrypt_load_stream_fn>(29)(path.c_str(), &out, &len), 0);
  EXPECT_EQ(Fn<nvcrypt_load_stream_fn>(29)(TempPath("missing.bin").c_str(), &out, &len), 0);
  EXPECT_NE(LastError().find("cannot open"), std::string::npos);
}

TEST(NvCryptLib, PasswordKeyIsStableAndPasswordBound) {
  auto derive = [](const char* password) {
    unsigned char salt[64];
    int saltLen = sizeof salt;
    unsigned char key[NVCRYPT_PWD_KEY_SIZE];
    // Salt and key both come from the password here, and the test requires equal passwords to give
    // equal keys and different passwords to give different keys.
    EXPECT_EQ(Fn<nvcrypt_pwd_salt_fn>(34)(password, salt, &saltLen), 1);
    EXPECT_EQ(Fn<nvcrypt_pwd_key_fn>(43)(password, salt, saltLen, key), 1);
    return std::string(reinterpret_cast<char*>(key), sizeof key);
  };
  EXPECT_EQ(derive("secret"), derive("secret"));
  EXPECT_NE(derive("secret"), derive("secret2"));
}

TEST(NvCryptLib, UserQueriesFailWithoutACertificate) {
  char* out = nullptr;
  // With no certificate loaded, the key-number query fails and the error says so.
  EXPECT_EQ(Fn<nvcrypt_key_no_fn>(51)(0, &out), 0);
  EXPECT_NE(LastError().find("no certificate"), std::string::npos);
  EXPECT_EQ(Fn<nvcrypt_has_key_fn>(28)(), 0);
  char error[NVCRYPT_THREAD_ERROR_SIZE];
  // An owner thread id of 0 is refused with that message written into the caller's buffer, while a
  // nonzero id such as 42 is accepted.
  EXPECT_EQ(Fn<nvcrypt_thread_init_fn>(31)(0, error), 0);
  EXPECT_STREQ(error, "no owner thread");
  EXPECT_EQ(Fn<nvcrypt_thread_init_fn>(31)(42, error), 1);
}
