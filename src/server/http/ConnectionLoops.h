#pragma once

#include "server/http/AddressCounts.h"
#include "server/http/ConnectionLoop.h"
#include "server/http/ConnectionRefusals.h"

#include <memory>
#include <vector>

namespace tessaro::server {

/// The service's connection loops on one listening socket, one per
/// processor (Options::loops), sharing the count of connections per address
/// and the two worker lanes: the main one and the operators'.
class ConnectionLoops {
public:
    /// `refusals` must outlive this.
    ConnectionLoops(ConnectionLoop::Options options, ConnectionRefusals& refusals);
    ~ConnectionLoops();
    ConnectionLoops(const ConnectionLoops&) = delete;
    ConnectionLoops& operator=(const ConnectionLoops&) = delete;

    /// Serves `listenFd` until stop(), one loop on the calling thread; the
    /// requests being answered at a stop are answered first. False when it
    /// could not start.
    bool run(int listenFd);
    /// Any thread, before or during run().
    void stop();

private:
    ConnectionLoop::Options options_;
    AddressCounts addresses_;
    std::vector<std::unique_ptr<ConnectionLoop>> loops_;
};

} // namespace tessaro::server
