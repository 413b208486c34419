#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaro::server {

/// The connections open from each client address, across every connection
/// loop, against a cap.
class AddressCounts {
public:
    /// Whether connections from an address go uncapped: a trusted reverse
    /// proxy carries every client's connections from its one address.
    using Uncapped = std::function<bool(std::string_view address)>;

    /// `cap` 0: no cap.
    explicit AddressCounts(int cap, Uncapped uncapped = {}) : cap_(cap), uncapped_(std::move(uncapped)) {}

    /// Counts one more connection from `address`; false (and not counted)
    /// when the cap is reached.
    bool admit(const std::string& address);
    void release(const std::string& address);

private:
    const int cap_;
    const Uncapped uncapped_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> open_;
};

} // namespace tessaro::server
