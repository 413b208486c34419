#include "server/http/ConnectionLoops.h"

#include "server/http/WorkerLane.h"

#include <algorithm>
#include <thread>

namespace tessaro::server {

namespace {

// More loops than this gain nothing on a service's load.
constexpr int MaxLoops = 4;

} // namespace

ConnectionLoops::ConnectionLoops(ConnectionLoop::Options options, ConnectionRefusals& refusals)
    : options_(std::move(options)), addresses_(options_.maxConnectionsPerAddress, options_.uncappedAddress)
{
    int count = options_.loops;
    if (count <= 0)
        count = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxLoops);
    for (int i = 0; i < count; ++i)
        loops_.push_back(std::make_unique<ConnectionLoop>(options_, refusals, addresses_));
}

ConnectionLoops::~ConnectionLoops()
{
    stop();
}

bool ConnectionLoops::run(int listenFd)
{
    WorkerLane mainLane(options_.threads);
    WorkerLane operatorLane(options_.operatorThreads);
    std::vector<std::thread> others;
    std::vector<char> served(loops_.size(), 0);
    for (std::size_t i = 1; i < loops_.size(); ++i)
        others.emplace_back([&, i] { served[i] = loops_[i]->run(listenFd, mainLane, operatorLane); });
    served[0] = loops_[0]->run(listenFd, mainLane, operatorLane);
    // A loop that could not start, or failed, ends the others.
    if (!served[0])
        stop();
    for (std::thread& thread : others)
        thread.join();
    mainLane.finish();
    operatorLane.finish();
    return std::all_of(served.begin(), served.end(), [](char ok) { return ok != 0; });
}

void ConnectionLoops::stop()
{
    for (const auto& loop : loops_)
        loop->stop();
}

} // namespace tessaro::server
