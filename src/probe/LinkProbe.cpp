#include "probe/LinkProbe.h"

#include "controls/UiDispatcher.h"
#include "probe/LinkProbePage.h"
#include "probe/LockedDownProfile.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>


namespace tessaro::probe {

namespace {

using namespace std::chrono_literals;

constexpr auto FirstWait = 200ms;
constexpr auto WaitStep = 10ms;
// How much of an address is searched for a shop stem.
constexpr qsizetype ShopStemReach = 40;

std::string toText(const QString& text)
{
    return text.toStdString();
}

QString fromText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || url == QUrl(QStringLiteral("about:blank"));
}

// Whether a load report is about `address`: the engine hands back addresses
// in its own canonical form ("http://host" as "http://host/").
bool isSameAddress(const QUrl& url, const std::string& address)
{
    constexpr QUrl::FormattingOptions Canonical = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
    return url.adjusted(Canonical) == QUrl(fromText(address)).adjusted(Canonical);
}

// Failures that mean the page cannot be had at all: no connection (refused,
// reset, unreachable, no such name) or no acceptable certificate. An error
// page of the site itself, a stopped or vetoed load are none of them.
bool cannotLoad(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return false;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return true;
    default:
        return false;
    }
}

} // namespace

LinkProbe::LinkProbe(controls::UiDispatcher& ui, Options options, QObject* parent)
    : QObject(parent), ui_(ui), options_(std::move(options)), host_(options_.host)
{
}

LinkProbe::~LinkProbe()
{
    // The page goes before its profile, and the view (when its window has
    // not taken it already) before the page.
    delete view_.data();
    delete page_;
    delete profile_;
}

std::string LinkProbe::resolve(const std::string& link, std::stop_token stop)
{
    // A browser that cannot run finds nothing better than the link.
    if (!webEngineCanRun())
        return link;
    if (stop.stop_requested())
        return {};
    // A stop wakes a worker waiting for the browser at once; a wait on the
    // UI thread sees it within a step.
    std::stop_callback onStop(stop, [this] {
        {
            std::lock_guard lock(valuesMutex_);
        }
        valuesChanged_.notify_all();
    });
    const bool onUiThread = QThread::currentThread() == thread();
    if (onUiThread) {
        if (!takeTurnOnUiThread(stop))
            return {};
    } else if (!takeTurnOnWorker(stop)) {
        return {};
    }
    runResolution(link, onUiThread, stop);
    std::string result;
    std::uint64_t resolution = 0;
    {
        std::lock_guard lock(valuesMutex_);
        result = cancel_ || stop.stop_requested() ? std::string() : found_;
        resolution = resolution_;
    }
    if (stop.stop_requested()) {
        // The page the stopped resolution was loading is left.
        if (onUiThread)
            stopLoading(resolution);
        else
            QMetaObject::invokeMethod(
                this, [this, resolution] { stopLoading(resolution); }, Qt::QueuedConnection);
    }
    endTurn();
    if (onUiThread)
        uiResolution_ = false;
    return result;
}

bool LinkProbe::takeTurnOnUiThread(std::stop_token stop)
{
    // A request nested inside a UI-thread resolution (through the events its
    // waits process) could only start after the outer one ended, and the
    // outer one cannot end before the nested one returns.
    if (uiResolution_)
        return false;
    uiResolution_ = true;
    // A worker's resolution needs this thread's events to finish, so its
    // end is awaited while they are processed.
    for (;;) {
        {
            std::lock_guard lock(turnMutex_);
            if (!busy_) {
                busy_ = true;
                return true;
            }
        }
        if (stop.stop_requested()) {
            uiResolution_ = false;
            return false;
        }
        pause(WaitStep, true);
    }
}

bool LinkProbe::takeTurnOnWorker(std::stop_token stop)
{
    std::unique_lock lock(turnMutex_);
    if (!turnFree_.wait(lock, stop, [this] { return !busy_; }))
        return false;
    busy_ = true;
    return true;
}

void LinkProbe::endTurn()
{
    {
        std::lock_guard lock(turnMutex_);
        busy_ = false;
    }
    turnFree_.notify_one();
}

void LinkProbe::runResolution(const std::string& link, bool onUiThread, std::stop_token stop)
{
    // A worker's first wait ends early on a stop or a cancel.
    if (!cancelled())
        pause(FirstWait, onUiThread);
    if (stop.stop_requested())
        return;

    // The found address starts as the link before the load is handed over,
    // so that no answer of the new load can come before it.
    {
        std::lock_guard lock(valuesMutex_);
        pending_ = link;
        found_ = link;
        settled_ = false;
        ++resolution_;
    }
    ui_.loadProbe([probe = QPointer<LinkProbe>(this)] {
        if (probe)
            probe->loadPending();
    });

    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(valuesMutex_);
        cancel_ = false;
    }

    for (;;) {
        {
            std::lock_guard lock(valuesMutex_);
            if (found_ != link || settled_)
                return;
        }
        pause(WaitStep, onUiThread);
        std::lock_guard lock(valuesMutex_);
        if (stop.stop_requested())
            return;
        if (std::chrono::steady_clock::now() - start > options_.timeLimit) {
            found_ = last_;
            return;
        }
        if (cancel_)
            return;
    }
}

void LinkProbe::pause(std::chrono::milliseconds duration, bool onUiThread)
{
    if (onUiThread) {
        // The UI thread keeps serving its events (the navigation events this
        // wait is for among them) instead of blocking.
        QEventLoop loop;
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    // A worker wakes early when the browser finds a shop or the wait is
    // cancelled; the caller looks at the values itself.
    std::unique_lock lock(valuesMutex_);
    valuesChanged_.wait_for(lock, duration);
}

void LinkProbe::loadPending()
{
    navigate(pendingAddress());
}

void LinkProbe::navigate(const std::string& address)
{
    // The address asked for meets the about-to-navigate rule here, not in
    // the engine, which drops some addresses (other schemes, about:blank)
    // without asking the page: the empty one is vetoed, one of another scheme
    // is seen and refused.
    const QUrl url = address.empty() ? QUrl() : QUrl(fromText(address));
    if (!aboutToNavigate(url, true))
        return;
    makeBrowser();
    if (page_)
        page_->load(url);
}

void LinkProbe::prepare()
{
    makeBrowser();
}

void LinkProbe::abandon()
{
    navigate({});
    {
        std::lock_guard lock(valuesMutex_);
        cancel_ = true;
    }
    valuesChanged_.notify_all();
    // The abandoned page goes no further.
    if (page_)
        page_->triggerAction(QWebEnginePage::Stop);
}

bool LinkProbe::aboutToNavigate(const QUrl& url, bool isMainFrame)
{
    if (url.isEmpty())
        return false;
    if (!isMainFrame)
        return isWebAddress(url) || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data");

    const QString address = url.toString(QUrl::FullyEncoded);
    const std::string text = toText(address);
    const bool shop = isShopAddress(toText(address.left(ShopStemReach)));
    {
        std::lock_guard lock(valuesMutex_);
        last_ = text;
        if (shop)
            found_ = text;
    }
    if (shop)
        valuesChanged_.notify_all();
    return isWebAddress(url);
}

void LinkProbe::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!cannotLoad(info))
        return;
    {
        std::lock_guard lock(valuesMutex_);
        if (!isSameAddress(info.url(), last_))
            return;
        // What the time limit would give, as nothing follows a page that
        // never loaded.
        found_ = last_;
        settled_ = true;
    }
    valuesChanged_.notify_all();
}

void LinkProbe::stopLoading(std::uint64_t resolution)
{
    {
        std::lock_guard lock(valuesMutex_);
        if (resolution != resolution_)
            return;
    }
    if (page_)
        page_->triggerAction(QWebEnginePage::Stop);
}

bool LinkProbe::isShopAddress(const std::string& head) const
{
    for (const std::string& stem : options_.shopStems)
        if (!stem.empty() && head.find(stem) != std::string::npos)
            return true;
    return false;
}

void LinkProbe::makeBrowser()
{
    if (page_ || !webEngineCanRun())
        return;
    // No storage name: an off-the-record profile, which keeps nothing on
    // disk.
    profile_ = new QWebEngineProfile(this);
    lockDown(*profile_);
    page_ = new LinkProbePage(*this, profile_, this);
    connect(page_, &QWebEnginePage::loadingChanged, this, &LinkProbe::loadingChanged);
    if (host_) {
        view_ = new QWebEngineView(host_);
        view_->setPage(page_);
        view_->setGeometry(host_->rect());
        view_->show();
    }
}

QWebEngineView* LinkProbe::view() const
{
    return view_.data();
}

std::string LinkProbe::pendingAddress() const
{
    std::lock_guard lock(valuesMutex_);
    return pending_;
}

std::string LinkProbe::foundAddress() const
{
    std::lock_guard lock(valuesMutex_);
    return found_;
}

std::string LinkProbe::lastAddress() const
{
    std::lock_guard lock(valuesMutex_);
    return last_;
}

bool LinkProbe::cancelled() const
{
    std::lock_guard lock(valuesMutex_);
    return cancel_;
}

} // namespace tessaro::probe

#include "moc_LinkProbe.cpp"
