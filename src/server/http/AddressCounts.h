#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace tessaro::server {

/// The connections open from each client address, across every connection
/// loop, against a cap.
class AddressCounts {
public:
    /// `cap` 0: no cap.
    explicit AddressCounts(int cap) : cap_(cap) {}

    /// Counts one more connection from `address`; false (and not counted)
    /// when the cap is reached.
    bool admit(const std::string& address);
    void release(const std::string& address);

private:
    const int cap_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> open_;
};

} // namespace tessaro::server
