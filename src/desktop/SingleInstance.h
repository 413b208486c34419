#pragma once

#include "platform/DataDirectoryLock.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

class QLocalServer;

namespace tessaro::desktop {

/// One window per data directory. The first program takes the data
/// directory's window lock and listens on a local socket named after the
/// directory; a second one finds the lock held, asks the first to show its
/// window, and ends. The monitor lock is the window's own, taken when it
/// starts monitoring.
class SingleInstance final : public QObject {
public:
    explicit SingleInstance(const std::filesystem::path& dataDir, QObject* parent = nullptr);

    /// Whether this program is the window of its data directory. When false,
    /// the running one has been asked to show itself.
    bool isFirst() const { return lock_.has_value(); }

    /// Runs when a later start asks this window to show itself.
    void onRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

    /// Lets the data directory go, before this program starts its own new
    /// version, which would otherwise only show this window and end.
    void release();

private:
    std::optional<platform::DataDirectoryLock> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void()> raise_;
};

} // namespace tessaro::desktop
