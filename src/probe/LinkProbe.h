#pragma once

#include "links/HiddenBrowser.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

class QUrl;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace tessaro::controls {
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::probe {

/// The hidden browser 超文本浏览框取目标链接: loads a link and watches where
/// it is about to navigate until it heads for a shop. Made on the UI thread;
/// resolve() may be called from any thread.
///
/// Qt WebEngine is not touched until the browser first navigates: the
/// profile, the page and the web view inside the host placeholder are made
/// then, so a program that never resolves such a link never starts a web
/// engine.
///
/// Strangers' pages load in a closed room: an off-the-record profile,
/// scripts may not open windows, local content reaches neither files nor the
/// network, unknown schemes are refused, downloads are cancelled, plugins
/// are off, and dialogs, permissions and credentials are refused.
class LinkProbe final : public QObject, public links::HiddenBrowser {
    Q_OBJECT

public:
    struct Options {
        /// ShopDomainStems: an address whose first 40 characters hold one of
        /// them is a shop's.
        std::vector<std::string> shopStems;
        /// How long a resolution waits for a shop (ProbeTimeLimit).
        std::chrono::milliseconds timeLimit{30000};
        /// The placeholder that receives the web view at first use; without
        /// one the page loads without a view.
        QWidget* host = nullptr;
    };

    /// `ui` runs the loader job and must outlive the probe.
    LinkProbe(controls::UiDispatcher& ui, Options options, QObject* parent = nullptr);
    ~LinkProbe() override;

    /// The hidden browser rule: waits (200 ms unless cancelled), has the UI
    /// thread load the link, and waits in steps of 10 ms until the browser
    /// heads for a shop (that address), the time limit passes (the last
    /// address), the page cannot be loaded at all (the address that failed,
    /// as the time limit would give it, but at once), the wait is cancelled
    /// or `stop` is requested (empty text; a stopped resolution also stops
    /// the page's loading). One resolution at a time: a worker waits its
    /// turn (or its stop); on the UI thread the waits process
    /// events, and a request made there while a UI-thread resolution is under
    /// way (nested inside it through those events) is refused with empty
    /// text, since the outer one could not go on before it ended. As root
    /// with Chromium's sandbox on, which Chromium refuses by ending the
    /// process, no browser is started and the link itself is the answer.
    std::string resolve(const std::string& link, std::stop_token stop) override;

    /// Makes the browser navigate to `address` (the loader job, the test
    /// button). The empty address is vetoed. UI thread; nothing waits.
    void navigate(const std::string& address);

    /// Makes the web engine objects now rather than at the first navigation,
    /// so that the engine's helper processes start during the rule's first
    /// wait (the probe program, which is started to resolve one link). UI
    /// thread.
    void prepare();

    /// Abandons a resolution under way: the browser is sent to the empty
    /// address, which it refuses, and the cancel flag is set, so a waiting
    /// resolution gives up and returns empty text. UI thread.
    void abandon();

    /// The about-to-navigate rule for the main frame: the empty address is
    /// vetoed; any other becomes the last address, and the found address when
    /// its first 40 characters hold a shop stem. Only http and https (and
    /// about:blank) are then allowed. A subframe's navigation changes none of
    /// the addresses. Called on the UI thread by the page.
    bool aboutToNavigate(const QUrl& url, bool isMainFrame);

    /// The main frame's load has changed state. A load that failed for want
    /// of a connection, a name or an acceptable certificate settles the
    /// resolution under way on the last address, when that is the address
    /// that failed (a newer navigation makes the report stale). UI thread.
    void loadingChanged(const QWebEngineLoadingInfo& info);

    /// Whether the web engine objects have been made.
    bool hasBrowser() const { return page_ != nullptr; }
    /// The browser's page; null before its first use.
    QWebEnginePage* page() const { return page_; }
    /// The web view in the host placeholder; null before the first use or
    /// without a host.
    QWebEngineView* view() const;

    // The shared values.
    std::string pendingAddress() const;
    std::string foundAddress() const;
    std::string lastAddress() const;
    bool cancelled() const;

private:
    // The turn of one resolution on the probe.
    bool takeTurnOnUiThread(std::stop_token stop);
    bool takeTurnOnWorker(std::stop_token stop);
    void endTurn();

    void runResolution(const std::string& link, bool onUiThread, std::stop_token stop);
    // Stops the page's loading unless another resolution has begun since
    // `resolution`. UI thread.
    void stopLoading(std::uint64_t resolution);
    void pause(std::chrono::milliseconds duration, bool onUiThread);
    void loadPending();
    void makeBrowser();
    bool isShopAddress(const std::string& address) const;

    controls::UiDispatcher& ui_;
    Options options_;
    QPointer<QWidget> host_;

    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QPointer<QWebEngineView> view_;

    // The four shared values: written by the UI thread's navigation events
    // and by the resolution, which may run on a worker.
    mutable std::mutex valuesMutex_;
    std::condition_variable valuesChanged_;
    std::string pending_;
    std::string found_;
    std::string last_;
    bool cancel_ = false;
    // Set when the page could not be loaded: the found address is then the
    // answer even when it is the link itself.
    bool settled_ = false;
    // Counts the resolutions begun.
    std::uint64_t resolution_ = 0;

    // One resolution at a time.
    std::mutex turnMutex_;
    std::condition_variable_any turnFree_;
    bool busy_ = false;
    // True while a resolution asked for on the UI thread is under way there.
    bool uiResolution_ = false;
};

} // namespace tessaro::probe
