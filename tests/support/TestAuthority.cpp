/*
 * Generates a P-256 certificate authority and a server certificate it signs with OpenSSL, then
 * writes the CA certificate, the server certificate and the server's private key as PEM files into
 * a fresh temporary directory. The unique_ptr aliases free each OpenSSL object on every return
 * path. Construction stops at the first failing step and leaves ok() false, so a caller must check
 * ok() before it uses the paths.
 */
#include "support/TestAuthority.h"

#include "support/TestEnvironment.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>

namespace tessaro::test {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Cert = std::unique_ptr<X509, CertDeleter>;

struct ExtensionDeleter {
    void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};
using Extension = std::unique_ptr<X509_EXTENSION, ExtensionDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

Key makeKey()
{
    // EVP_EC_gen returns null on failure, which gives an empty Key.
    return Key(EVP_EC_gen("P-256"));
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are set on the context so that the "hash" and "keyid:always" extensions
    // can read the keys they derive from.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    Extension ext(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // An index of -1 appends the extension after any already present.
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A certificate for `subjectKey`, signed by `issuerKey` (self-signed when the
// issuer certificate is null), valid from a day ago for a year.
Cert makeCertificate(const std::string& commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                     long serial, bool authority)
{
    Cert cert(X509_new());
    if (!cert)
        return {};
    // Version value 2 means X.509 v3, the version that carries the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Offsets are in seconds from now: -86400 for the start and 31536000 for the end.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // With no issuer the certificate names itself as issuer, which makes it self-signed.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    bool added = true;
    if (authority) {
        added = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE")
             && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
             && addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        added = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE")
             && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment")
             && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth")
             && addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
             && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Any failed extension or signature yields an empty Cert, which the constructor treats as
    // failure.
    if (!added || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return {};
    return cert;
}

bool writeCertificate(const std::filesystem::path& path, X509* cert)
{
    Bio out(BIO_new_file(path.c_str(), "w"));
    return out && PEM_write_bio_X509(out.get(), cert) == 1;
}

bool writeKey(const std::filesystem::path& path, EVP_PKEY* key)
{
    Bio out(BIO_new_file(path.c_str(), "w"));
    // The key is written without a cipher or passphrase, so the server loads it without a
    // password.
    return out && PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

} // namespace

TestAuthority::TestAuthority(const std::string& commonName) : dir_(makeTempDir("tessaro-authority"))
{
    // makeTempDir returns an empty path on failure, and ok_ then stays false.
    if (dir_.empty())
        return;
    // One process-wide counter hands out the serials, so the first authority to get this far uses
    // 1 and 2 and the next uses 3 and 4.
    static std::atomic<long> nextSerial{1};
    Key caKey = makeKey();
    Key serverKey = makeKey();
    if (!caKey || !serverKey)
        return;
    Cert ca = makeCertificate(commonName, caKey.get(), nullptr, caKey.get(), nextSerial++, true);
    if (!ca)
        return;
    Cert server = makeCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), nextSerial++, false);
    // ok_ becomes true only if the server certificate was made and all three files were written.
    ok_ = server && writeCertificate(caCertificate(), ca.get()) && writeCertificate(serverCertificate(), server.get())
       && writeKey(this->serverKey(), serverKey.get());
}

} // namespace tessaro::test
