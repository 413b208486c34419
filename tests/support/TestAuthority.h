#pragma once

#include "support/LoopbackServer.h"

#include <filesystem>
#include <string>

namespace tessaro::test {

// A certificate authority made at test time, with a server certificate it
// signed for 127.0.0.1 and localhost, written as PEM files into a temporary
// directory. Two instances are unrelated authorities: a client that trusts
// one rejects the other's server.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& commonName = "Tessaro Test Authority");

    bool ok() const { return ok_; }
    std::filesystem::path caCertificate() const { return dir_ / "ca.pem"; }
    std::filesystem::path serverCertificate() const { return dir_ / "server.pem"; }
    std::filesystem::path serverKey() const { return dir_ / "server-key.pem"; }
    LoopbackServer::TlsFiles serverFiles() const { return {serverCertificate(), serverKey()}; }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

} // namespace tessaro::test
