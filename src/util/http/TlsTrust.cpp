#include "util/http/TlsTrust.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <future>
#include <mutex>

namespace tessaro::util {

namespace {

struct TrustState {
    std::mutex lock;
    std::string extraCaFile;
    X509StoreRef store;                // null until built or after a settings change
    std::future<X509StoreRef> pending; // a build started ahead of the first request
};

TrustState& state()
{
    // OpenSSL is set up before the state exists, so OpenSSL's own exit
    // handler runs after the state is gone; destroying the state waits for a
    // build still running on its thread.
    static const bool openSslReady = OPENSSL_init_ssl(0, nullptr) == 1;
    static TrustState shared;
    (void)openSslReady;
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

// Starts building the store for the current settings on a thread of its own.
// Called with the state locked.
void startBuild(TrustState& s)
{
    if (s.store || s.pending.valid())
        return;
    s.pending = std::async(std::launch::async, buildStore, s.extraCaFile);
}

} // namespace

X509StoreRef TlsTrust::currentStore()
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    if (s.pending.valid())
        s.store = s.pending.get();
    if (!s.store)
        s.store = buildStore(s.extraCaFile);
    if (!s.store || X509_STORE_up_ref(s.store.get()) != 1)
        return {};
    return X509StoreRef(s.store.get());
}

void TlsTrust::prepare()
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    startBuild(s);
}

void TlsTrust::setExtraCaFile(const std::string& path)
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    // A build for the old setting is finished and dropped.
    if (s.pending.valid())
        s.pending.get();
    s.extraCaFile = path;
    s.store.reset();
    startBuild(s);
}

std::string TlsTrust::extraCaFile()
{
    TrustState& s = state();
    std::lock_guard guard(s.lock);
    return s.extraCaFile;
}

} // namespace tessaro::util
