#pragma once

#include <string>

namespace tessaro::server {

/// A setting of Settings.ini that the service cannot use as written: an
/// unusable value (its default is used instead) or a key no part of the
/// service or the program knows.
struct SettingProblem {
    std::string key;
    /// The value as written; empty for an unknown key, whose value is never
    /// repeated (it may be a misspelt secret).
    std::string value;
    std::string reason;

    /// "KEY=VALUE: REASON", or "KEY: REASON" for an unknown key. A value is
    /// cut to a readable length.
    std::string describe() const;
};

} // namespace tessaro::server
