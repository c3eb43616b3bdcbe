// Certificate, key number and signature operations answered from the logged-in user's data in
// the host context library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "comm/crypt/tnvcrypt.h"
#include "formats/texception.h"
#include "nvcrypt/nvcrypt.h"

namespace {

using SetText = int (*)(const char*, const char*, char*, int);
using Reset = void (*)();

// The length comes from BIO_get_mem_data rather than a terminator, so the whole buffer written so
// far is copied; the BIO keeps its buffer, so the copy must be taken before the BIO is freed.
std::string PemOf(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, len);
}

// Each test loads the host context library and the crypto library as separate handles, clears the
// host context, binds the crypto library to that host through nvcrypt_2 and only then builds the
// TNVCrypt over the crypto library.
class UserCertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = dlopen(NVHOSTCTX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(host_, nullptr) << dlerror();
    lib_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    // A library already loaded in the process comes back from dlopen with the same handle, so
    // without this reset one test's user data would reach the next.
    reinterpret_cast<Reset>(dlsym(host_, "nvctx_reset"))();
    reinterpret_cast<nvcrypt_bind_host_fn>(dlsym(lib_, "nvcrypt_2"))(host_);
    // The process id keeps runs of the test binary at the same time from sharing one folder.
    dir_ = std::filesystem::temp_directory_path() / ("nvcrypt_user_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    crypt_ = std::make_unique<TNVCrypt>(lib_, "Kestrine");
  }
  void TearDown() override {
    // Binding nullptr undoes SetUp's binding, so every test binds afresh.
    reinterpret_cast<nvcrypt_bind_host_fn>(dlsym(lib_, "nvcrypt_2"))(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // The host's nvctx_161 takes key, value and an error buffer with its size; a nonzero result
  // fails with the text the host wrote there. An ASSERT here ends only this helper, not the
  // calling test.
  void Set(const char* key, const std::string& value) {
    char err[256] = {};
    ASSERT_EQ(reinterpret_cast<SetText>(dlsym(host_, "nvctx_161"))(key, value.c_str(), err, sizeof err), 0) << err;
  }

  // An Ed25519 key and a self-signed certificate with serial 0x1234AB for "demo-user".
  std::string MakeUser() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x1234AB);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Ten days of validity from now; the days query in the second test accepts 9 or 10.
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 10);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("demo-user"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    // The digest is nullptr because OpenSSL signs with Ed25519 only when no separate digest is
    // given.
    X509_sign(cert, key, nullptr);
    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    BIO* keyBio = BIO_new(BIO_s_mem());
    // The key is written with no cipher and no password.
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    const std::string certPem = PemOf(certBio);
    const std::string keyFile = (dir_ / "user.key").string();
    std::ofstream(keyFile) << PemOf(keyBio);
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    // The certificate goes into the host context as PEM text, the key only as the path of the file
    // written above.
    Set("SYS:USER:CERT", certPem);
    Set("SYS:USER:KEYFILE", keyFile);
    return certPem;
  }

  void* host_ = nullptr;
  void* lib_ = nullptr;
  std::filesystem::path dir_;
  std::unique_ptr<TNVCrypt> crypt_;
};

}  // namespace

// After the reset no certificate is held: the key number is an empty string, while reading the
// certificate and signing throw.
TEST_F(UserCertTest, NoCertificateMeansNoKeyNumber) {
  EXPECT_EQ(crypt_->GetKeyNo(), "");
  EXPECT_THROW(crypt_->ReadCert(), TException);
  NVString sig;
  EXPECT_THROW(crypt_->Sign("data", sig), TException);
}

TEST_F(UserCertTest, QueriesAnswerFromTheUsersCertificate) {
  const std::string cert = MakeUser();
  // The key number is the serial 0x1234AB in upper-case hex with no prefix.
  EXPECT_EQ(crypt_->GetKeyNo(), "1234AB");
  EXPECT_EQ(crypt_->ReadCert(), cert);
  EXPECT_EQ(crypt_->GetCertField(cert, "CN"), "demo-user");
  EXPECT_EQ(crypt_->GetCertField(cert, "SUBJECT"), "CN=demo-user");
  // Only the length of this value is checked.
  EXPECT_EQ(crypt_->GetKYID().size(), 40u);
  EXPECT_NE(crypt_->MyPublicKey().find("BEGIN PUBLIC KEY"), NVString::npos);
  int days = 0;
  // nvcrypt_18 returns 1 when it can read the certificate and writes the days left; both 9 and 10
  // pass, as time has passed since the certificate was made.
  ASSERT_EQ(reinterpret_cast<nvcrypt_cert_days_fn>(dlsym(lib_, "nvcrypt_18"))(cert.c_str(), &days), 1);
  EXPECT_TRUE(days == 9 || days == 10) << days;
}

TEST_F(UserCertTest, LoadedHostLibraryIsFoundWithoutBinding) {
  MakeUser();
  // With the binding cleared, the key number still comes from the host library already loaded in
  // the process; asking twice checks that a second lookup gives the same answer.
  reinterpret_cast<nvcrypt_bind_host_fn>(dlsym(lib_, "nvcrypt_2"))(nullptr);
  EXPECT_EQ(crypt_->GetKeyNo(), "1234AB");
  EXPECT_EQ(crypt_->GetKeyNo(), "1234AB");
}

TEST_F(UserCertTest, SignatureVerifiesOnlyForTheSignedData) {
  const std::string cert = MakeUser();
  NVString sig;
  // The text holds bytes above 0x7F; a changed amount or a non-certificate makes verification
  // return false rather than throw.
  crypt_->Sign("NTFCTAPP \xD6\xD0 100.00", sig);
  EXPECT_FALSE(sig.empty());
  EXPECT_TRUE(crypt_->VerifySignature("NTFCTAPP \xD6\xD0 100.00", sig, cert));
  EXPECT_FALSE(crypt_->VerifySignature("NTFCTAPP \xD6\xD0 900.00", sig, cert));
  EXPECT_FALSE(crypt_->VerifySignature("NTFCTAPP \xD6\xD0 100.00", sig, "garbage"));
}
