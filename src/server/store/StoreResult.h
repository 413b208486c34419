#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tessaro::server {

/// What a store call gives back: a value, or the reason it failed (the
/// database's own message). Store calls never throw.
template <typename T>
class StoreResult {
public:
    StoreResult(T value) : value_(std::move(value)) {}
    static StoreResult failure(std::string why)
    {
        StoreResult result;
        result.error_ = std::move(why);
        return result;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    const T* operator->() const { return &*value_; }
    /// The value, or `fallback` when the call failed.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    const std::string& error() const { return error_; }

private:
    StoreResult() = default;
    std::optional<T> value_;
    std::string error_;
};

/// A write that gives nothing back but success.
struct Done {};

} // namespace tessaro::server
