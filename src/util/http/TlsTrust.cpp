#include "util/http/TlsTrust.h"

#include <openssl/err.h>

#include <mutex>

namespace tessaro::util {

namespace {

struct TrustState {
    std::mutex lock;
    std::string extraCaFile;
    X509StoreRef store;  // null until first use or after a settings change
};

TrustState& state()
{
    static TrustState shared;
    return shared;
}

X509StoreRef buildStore(const std::string& extraCaFile)
{
    X509StoreRef store(X509_STORE_new());
    if (!store)
        return store;
    X509_STORE_set_default_paths(store.get());
    // An unreadable extra file leaves the system's authorities in force; the
    // exchanges that needed it then fail verification, which is the safe side.
    if (!extraCaFile.empty())
        X509_STORE_load_file(store.get(), extraCaFile.c_str());
    // Missing default locations leave entries on this thread's error queue;
    // clear them so they are not mistaken for a later handshake's errors.
    ERR_clear_error();
    return store;
}

} // namespace

X509StoreRef TlsTrust::currentStore()
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    if (!s.store)
        s.store = buildStore(s.extraCaFile);
    if (!s.store || X509_STORE_up_ref(s.store.get()) != 1)
        return {};
    return X509StoreRef(s.store.get());
}

void TlsTrust::setExtraCaFile(const std::string& path)
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    s.extraCaFile = path;
    s.store.reset();
}

std::string TlsTrust::extraCaFile()
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    return s.extraCaFile;
}

} // namespace tessaro::util
