/*
 * Keeps one request gate per thread, which every exchange on that thread consults first.
 */
#include "util/http/RequestGate.h"

#include <utility>

namespace tessaro::util {

namespace {

thread_local RequestGate threadGate;

} // namespace

RequestGate setThreadRequestGate(RequestGate gate)
{
    return std::exchange(threadGate, std::move(gate));
}

bool passesThreadRequestGate(const std::string& url, std::stop_token stop)
{
    // An empty gate lets every URL pass.
    return !threadGate || threadGate(url, std::move(stop));
}

} // namespace tessaro::util
