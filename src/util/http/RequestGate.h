#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace tessaro::util {

/// Asked before every exchange that fetchPage, fetchData or fetchBasic starts
/// on the thread it is set for, with the URL as the caller gave it. It may
/// wait (a caller pacing its requests to one host); its false answer refuses
/// the exchange, which then fails as a request that could not be sent.
using RequestGate = std::function<bool(const std::string& url, std::stop_token stop)>;

/// Sets the calling thread's gate (an empty one lets every exchange pass) and
/// gives the one it replaces. Threads start without a gate.
RequestGate setThreadRequestGate(RequestGate gate);

/// Whether the calling thread's gate lets an exchange with `url` start.
bool passesThreadRequestGate(const std::string& url, std::stop_token stop);

} // namespace tessaro::util
