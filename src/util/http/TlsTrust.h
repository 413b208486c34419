#pragma once

#include <openssl/x509.h>

#include <memory>
#include <string>

// The certificate authorities every HTTPS exchange trusts: the system's
// default locations plus an optional extra authority file. The store is
// parsed once and shared by all calls (OpenSSL stores are reference counted
// and safe to share between threads); changing the extra file builds a new
// one, while calls in flight keep the store they started with. Parsing the
// system bundle takes tens of milliseconds, so it is done on a thread of its
// own as soon as the program says it will need it.
namespace tessaro::util {

struct X509StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using X509StoreRef = std::unique_ptr<X509_STORE, X509StoreDeleter>;

class TlsTrust {
public:
    // A reference to the current store (built on first use); null only when
    // OpenSSL could not allocate one.
    static X509StoreRef currentStore();

    // Starts building the store in the background unless it is built or
    // being built; currentStore() then waits for it instead of parsing again.
    static void prepare();

    // Takes effect for exchanges that start afterwards; starts the new build.
    static void setExtraCaFile(const std::string& path);
    static std::string extraCaFile();
};

} // namespace tessaro::util
