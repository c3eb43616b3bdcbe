// Certificates in PEM, signatures with the user's PEM private key.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

#include "cryptcore.h"

namespace nvcrypt {
namespace {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

BioPtr MemoryBio(std::string_view text) {
  // Wraps the text without copying it, so the text must outlive the BIO.
  return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

X509Ptr LoadCert(std::string_view pem) {
  BioPtr bio = MemoryBio(pem);
  X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
  // Any text without a readable PEM certificate throws, so every certificate query fails by
  // exception and not by an empty result.
  if (!cert) throw CryptError("not a PEM certificate");
  return cert;
}

// A PEM certificate or a bare PEM public key.
KeyPtr LoadPublicKey(std::string_view pem) {
  BioPtr bio = MemoryBio(pem);
  if (pem.find("BEGIN CERTIFICATE") != std::string_view::npos)
    return KeyPtr(X509_get_pubkey(LoadCert(pem).get()), EVP_PKEY_free);
  // A bare PEM "PUBLIC KEY" block; failure gives a null key, which callers check.
  return KeyPtr(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // A zero or negative length gives an empty string.
  return std::string(data, len > 0 ? static_cast<size_t>(len) : 0);
}

std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  // RFC 2253 order puts the most specific component first, separated by commas, e.g. "CN=x,O=y".
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
  return BioText(bio.get());
}

std::string NameEntry(const X509_NAME* name, int nid) {
  // Only the first entry of that type is read; a missing entry gives an empty string. The bytes
  // are returned as stored in the certificate, without any charset conversion.
  int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data));
}

std::string DateText(const ASN1_TIME* time) {
  std::tm tm{};
  // An unreadable time gives an empty string.
  if (!ASN1_TIME_to_tm(time, &tm)) return {};
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::string Serial(X509* cert) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr), BN_free);
  // BN_bn2hex writes upper-case hex without leading zeros.
  char* hex = bn ? BN_bn2hex(bn.get()) : nullptr;
  std::string out = hex ? hex : "";
  OPENSSL_free(hex);
  return out;
}

}  // namespace

// Fields: SN (serial, hex), SUBJECT, ISSUER (RFC 2253), CN, O, OU, NOTBEFORE, NOTAFTER (YYYYMMDD).
std::string CertField(std::string_view pem, std::string_view field) {
  // The certificate is parsed on every call, and before the field name is checked, so a bad
  // certificate reports as such even with an unknown field.
  X509Ptr cert = LoadCert(pem);
  const X509_NAME* subject = X509_get_subject_name(cert.get());
  if (field == "SN") return Serial(cert.get());
  if (field == "SUBJECT") return NameText(subject);
  if (field == "ISSUER") return NameText(X509_get_issuer_name(cert.get()));
  if (field == "CN") return NameEntry(subject, NID_commonName);
  if (field == "O") return NameEntry(subject, NID_organizationName);
  if (field == "OU") return NameEntry(subject, NID_organizationalUnitName);
  if (field == "NOTBEFORE") return DateText(X509_get0_notBefore(cert.get()));
  if (field == "NOTAFTER") return DateText(X509_get0_notAfter(cert.get()));
  throw CryptError("unknown certificate field " + std::string(field));
}

int CertDaysLeft(std::string_view pem) {
  X509Ptr cert = LoadCert(pem);
  int days = 0;
  int seconds = 0;
  // With a null first time, the difference runs from now to notAfter. It is negative once the
  // certificate has expired. The seconds remainder is dropped, so 23 hours left gives 0 days.
  if (!ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(cert.get())))
    throw CryptError("certificate validity unreadable");
  return days;
}

// Returns the PEM "PUBLIC KEY" form of either a certificate's key or a bare key.
std::string PublicKeyPem(std::string_view pem) {
  KeyPtr key = LoadPublicKey(pem);
  if (!key) throw CryptError("no public key");
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key.get());
  return BioText(bio.get());
}

std::string KeyId(std::string_view pem) {
  KeyPtr key = LoadPublicKey(pem);
  if (!key) throw CryptError("no public key");
  unsigned char* der = nullptr;
  // The DER SubjectPublicKeyInfo is what gets hashed; the result is 40 lower-case hex digits.
  int len = i2d_PUBKEY(key.get(), &der);
  if (len <= 0) throw CryptError("public key unreadable");
  std::string bytes(reinterpret_cast<char*>(der), len);
  OPENSSL_free(der);
  return Hex(Digest(NVCRYPT_DIGEST_SHA1, bytes));
}

std::string SignWithKeyFile(const std::string& keyFile, std::string_view data) {
  if (keyFile.empty()) throw CryptError("the user has no private key");
  const std::string pem = ReadWholeFile(keyFile);
  BioPtr bio = MemoryBio(pem);
  // The private key is read from PEM with no passphrase supplied.
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key) throw CryptError("private key unreadable");
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 signs one-shot and must get a null digest; every other key type signs over SHA-256.
  const EVP_MD* md = EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
  size_t len = 0;
  // The first EVP_DigestSign call, with a null buffer, only reports the largest possible signature
  // length.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw CryptError("signing failed");
  std::string sig(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    throw CryptError("signing failed");
  // The real signature can be shorter than that largest length, as with ECDSA, so the string is
  // cut to the length written.
  sig.resize(len);
  return Base64Encode(sig);
}

// Malformed Base64 or an unusable key throws; a signature that simply does not match returns
// false.
bool Verify(std::string_view data, std::string_view signatureBase64, std::string_view pem) {
  KeyPtr key = LoadPublicKey(pem);
  if (!key) throw CryptError("no public key");
  const std::string sig = Base64Decode(signatureBase64);
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const EVP_MD* md = EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1)
    throw CryptError("verification failed");
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

std::string Base64Encode(std::string_view bytes) {
  // Each 3 input bytes make 4 characters, plus one byte for the NUL EVP_EncodeBlock writes; 5
  // bytes give 8 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n);
  return out;
}

std::string Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw CryptError("bad Base64 signature");
  std::string out(3 * text.size() / 4 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw CryptError("bad Base64 signature");
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace nvcrypt
