#pragma once

#include "server/http/ConnectionRefusals.h"
#include "server/http/HttpEngine.h"
#include "server/http/RequestFramer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaro::server {

class AddressCounts;
class WorkerLane;
struct Connection;

/// Connections of the service, on one thread (epoll): it accepts from the
/// listening socket it shares with the other loops, caps the connections
/// open per client address (across all loops), receives each request whole
/// within its bounds and deadlines (request line and headers within one
/// deadline, the body within another, both sized), answers "100 Continue"
/// itself, and only then hands the request to a worker lane. Workers never
/// touch a socket: their reply comes back here and is sent within a write
/// deadline. Kept-alive connections wait here between requests, so a slow
/// or idle client costs a socket and a few kilobytes, never a thread. A
/// refusal is answered with its 4xx, the client is given a moment to read
/// it while what it still sends is read and dropped, and the refusal is
/// counted and logged (ConnectionRefusals). ConnectionLoops runs several,
/// one per processor, so that sending replies is not bound to one.
class ConnectionLoop {
public:
    struct Options {
        RequestFramer::Limits limits;
        std::chrono::milliseconds headerTime{5000};
        std::chrono::milliseconds bodyTime{30000};
        std::chrono::milliseconds writeTime{30000};
        /// 0: each connection is closed after its reply.
        std::chrono::milliseconds keepAliveTime{5000};
        int maxConnectionsPerAddress = 32; ///< 0: no cap
        /// Addresses the cap does not hold (trusted proxies); empty: none.
        std::function<bool(std::string_view address)> uncappedAddress;
        int threads = 64;        ///< the main lane
        int operatorThreads = 2; ///< the lane of operatorPath's requests
        int loops = 0;           ///< connection loops; 0: one per processor, at most 4
        /// Whether a request for `path` is answered on the operators' lane.
        std::function<bool(std::string_view path)> operatorPath;
        /// Answers one request on a lane's thread.
        std::function<FramedReply(const FramedRequest&)> answer;
    };

    /// Every reference must outlive the loop.
    ConnectionLoop(const Options& options, ConnectionRefusals& refusals, AddressCounts& addresses);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    /// Serves the listening socket `listenFd` until stop(), with requests
    /// answered on `mainLane` or (operatorPath's) `operatorLane`; the
    /// requests being answered at a stop are answered and their replies
    /// sent first. False when it could not start.
    bool run(int listenFd, WorkerLane& mainLane, WorkerLane& operatorLane);
    /// Ends run(): no connection is accepted any more. Any thread, before or
    /// during run().
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Completion {
        std::uint64_t id;
        FramedReply reply;
    };

    void accept(Clock::time_point now);
    void onEvent(Connection& connection, std::uint32_t events, Clock::time_point now);
    // Moves a connection on as far as its socket and its state allow.
    void drive(Connection& connection, Clock::time_point now);
    void writeOut(Connection& connection, Clock::time_point now);
    void replySent(Connection& connection, Clock::time_point now);
    // False when nothing more can be read now.
    bool readOnce(Connection& connection, Clock::time_point now);
    void onProgress(Connection& connection, RequestFramer::Progress progress, Clock::time_point now);
    void dispatch(Connection& connection);
    void takeCompletions(Clock::time_point now);
    void refuse(Connection& connection, int status, std::string_view text, ConnectionRefusals::Reason reason,
                Clock::time_point now);
    void onDeadline(Connection& connection, Clock::time_point now);
    void setDeadline(Connection& connection, int kind, Clock::time_point at);
    void uncount(Connection& connection);
    void close(Connection& connection);
    void forgetClosed();
    void beginStop();
    int waitMilliseconds(Clock::time_point now) const;

    const Options& options_;
    ConnectionRefusals& refusals_;
    AddressCounts& addresses_;
    int epoll_ = -1;
    int wake_ = -1;
    int listen_ = -1;
    bool listening_ = false;
    Clock::time_point listenPausedUntil_{};
    std::atomic<bool> stopRequested_{false};
    bool stopping_ = false;
    std::uint64_t nextId_ = 2;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::set<std::pair<Clock::time_point, std::uint64_t>> deadlines_;
    std::mutex completionLock_;
    std::vector<Completion> completions_;
    std::atomic<bool> wakePending_{false};
    std::vector<std::uint64_t> closed_; // closed, forgotten after the events in hand
    WorkerLane* mainLane_ = nullptr;
    WorkerLane* operatorLane_ = nullptr;
};

} // namespace tessaro::server
