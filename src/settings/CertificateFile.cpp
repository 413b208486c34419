#include "settings/CertificateFile.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <system_error>

namespace tessaro::settings {

bool holdsPemCertificate(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (!file) {
        ERR_clear_error();
        return false;
    }
    // The same reader the certificate store uses for a PEM file: every
    // certificate and revocation list in it.
    STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(file, nullptr, nullptr, nullptr);
    BIO_free(file);
    bool found = false;
    for (int i = 0; items && i < sk_X509_INFO_num(items); ++i)
        found = found || sk_X509_INFO_value(items, i)->x509 != nullptr;
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    // A failed read leaves entries on this thread's error queue; they must not
    // be taken for a later handshake's errors.
    ERR_clear_error();
    return found;
}

} // namespace tessaro::settings
