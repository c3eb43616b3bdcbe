#pragma once
// The C surface of libnvcrypt.so, the client's crypto library. Every entry point is exported as
// nvcrypt_<ordinal> and bound by ordinal (dlsym on the dlopen handle). Conventions:
//  - texts are NUL-terminated GBK byte strings unless a length is passed with them;
//  - int results are 1 for success and 0 for failure; on failure the calling thread's last error
//    text (ordinal 40) says why;
//  - a buffer the library returns through a `char**` is released through ordinal 4;
//  - "the user" is the logged-in user the host context describes (SYS:USER:CERT holds the PEM
//    certificate, SYS:USER:KEYFILE the path of the PEM private key); see docs/platform-crypt.md.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Algorithm number of the same-length symmetric cipher of ordinals 19 and 21.
#define NVCRYPT_ALG_SYMKEY 513

// Plain digest algorithms of ordinal 8.
#define NVCRYPT_DIGEST_MD5 1
#define NVCRYPT_DIGEST_SHA1 2
#define NVCRYPT_DIGEST_SHA256 3

// Queries of ordinal 20.
#define NVCRYPT_Q_DIGEST 0 /* SHA-1 of arg, as 40 lower-case hex digits */
#define NVCRYPT_Q_PUBKEY 1 /* PEM public key of the user's certificate */
#define NVCRYPT_Q_KYID 2   /* key id: hex SHA-1 of the user's public key (DER) */
#define NVCRYPT_Q_CERT 3   /* the user's certificate (PEM) */

// Size of the error buffer ordinal 31 fills.
#define NVCRYPT_THREAD_ERROR_SIZE 128

typedef int (*nvcrypt_version_fn)(char* buf, int size);                                              /* 1 */
typedef int (*nvcrypt_bind_host_fn)(void* hostctx);                                                  /* 2 */
typedef int (*nvcrypt_reset_fn)(void);                                                               /* 3 */
typedef void (*nvcrypt_free_fn)(void* buffer);                                                       /* 4 */
typedef int (*nvcrypt_random_fn)(unsigned char* out, int len);                                       /* 6 */
typedef int (*nvcrypt_digest_fn)(int alg, const char* in, int len, unsigned char* out, int* outlen); /* 8 */
typedef int (*nvcrypt_cert_field_fn)(const char* cert, const char* field, char** out);               /* 10 */
typedef int (*nvcrypt_hmac_fn)(const char* in, int len, const char* key, int keylen, unsigned char* out,
                               int* outlen);                                                      /* 14, 22, 23 */
typedef int (*nvcrypt_hex_fn)(const unsigned char* in, int len, char** out);                      /* 16 */
typedef int (*nvcrypt_rc4_fn)(const char* in, int len, const char* key, int keylen, char* out);   /* 17 */
typedef int (*nvcrypt_cert_days_fn)(const char* cert, int* days);                                 /* 18 */
typedef int (*nvcrypt_symkey_fn)(int alg, const char* key, const char* in, int len, char* out);   /* 19, 21 */
typedef int (*nvcrypt_query_fn)(int query, const char* arg, int arglen, char** out, int* outlen); /* 20 */
typedef int (*nvcrypt_sign_fn)(const char* in, int len, char** signature);                        /* 25 */
typedef int (*nvcrypt_has_key_fn)(void);                                                          /* 28 */
typedef int (*nvcrypt_load_stream_fn)(const char* file, char** out, int* outlen);                 /* 29 */
typedef int (*nvcrypt_save_stream_fn)(const char* file, const char* in, int len);                 /* 30 */
typedef int (*nvcrypt_thread_init_fn)(uint32_t owner, char* error);                               /* 31 */
typedef int (*nvcrypt_load_stream_key_fn)(const char* file, const unsigned char* key, int keylen, char** out,
                                          int* outlen); /* 32 */
typedef int (*nvcrypt_save_stream_key_fn)(const char* file, const unsigned char* key, int keylen, const char* in,
                                          int len);                                                   /* 33 */
typedef int (*nvcrypt_pwd_salt_fn)(const char* password, unsigned char* salt, int* saltlen);          /* 34 */
typedef int (*nvcrypt_thread_done_fn)(void);                                                          /* 36, 49 */
typedef int (*nvcrypt_verify_fn)(const char* data, int len, const char* signature, const char* cert); /* 39 */
typedef int (*nvcrypt_last_error_fn)(char* buf, int size);                                            /* 40 */
typedef int (*nvcrypt_des_fn)(const char* in, int len, const char* key, int keylen, char** out,
                              int* outlen); /* 41, 42 */
typedef int (*nvcrypt_pwd_key_fn)(const char* password, const unsigned char* salt, int saltlen,
                                  unsigned char* key);             /* 43 */
typedef int (*nvcrypt_cert_text_fn)(const char* cert, char** out); /* 44-47 */
typedef int (*nvcrypt_login_init_fn)(void);                        /* 48 */
typedef int (*nvcrypt_user_text_fn)(char** out);                   /* 50 */
typedef int (*nvcrypt_key_no_fn)(int flag, char** out);            /* 51 */

// Length of the key that ordinal 43 derives (AES-256).
#define NVCRYPT_PWD_KEY_SIZE 32

#ifdef __cplusplus
}
#endif
