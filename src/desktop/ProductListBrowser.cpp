#include "desktop/ProductListBrowser.h"

#include "desktop/QtText.h"
#include "probe/LockedDownPage.h"
#include "probe/LockedDownProfile.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>

namespace tessaro::desktop {

namespace {

QByteArray commandScheme()
{
    return QByteArray(ProductListBrowser::CommandScheme.data(),
                      static_cast<qsizetype>(ProductListBrowser::CommandScheme.size()));
}

// How long after the user's click or Enter key a link navigation is taken
// for theirs: the engine reports it a moment later, on a busy machine later
// still. As long as the engine itself lets a click's activation last.
constexpr std::chrono::milliseconds UserActionReach{5000};

// A command goes to the browser's handler when the user clicked its link in
// the main frame; any other way to a command address (a script setting the
// location, a form, a redirect, a frame) is vetoed unseen, and a command
// never loads anything. Other navigations go ahead. As on any locked-down
// page, windows are never opened, scripts show no dialogs and requests for
// credentials or devices are refused.
//
// The engine calls a script's change of the location a link click too, so a
// link click counts as the user's only when the user has just clicked or
// pressed Enter in the view; each such action lets one link navigation
// through.
class ProductListPage final : public probe::LockedDownPage {
public:
    ProductListPage(std::function<void(const std::string&)> aboutToNavigate, std::function<bool()> takeUserAction,
                    QWebEngineProfile* profile, QObject* parent)
        : LockedDownPage(profile, parent)
        , aboutToNavigate_(std::move(aboutToNavigate))
        , takeUserAction_(std::move(takeUserAction))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const bool byUser = type == NavigationTypeLinkClicked && takeUserAction_();
        if (url.scheme().compare(QLatin1String(commandScheme()), Qt::CaseInsensitive) != 0)
            return true;
        if (byUser && isMainFrame)
            aboutToNavigate_(url.toString(QUrl::FullyEncoded).toStdString());
        return false;
    }

private:
    std::function<void(const std::string&)> aboutToNavigate_;
    std::function<bool()> takeUserAction_;
};

// Command addresses are vetoed before they load; a request that reaches the
// scheme anyway (a picture's address, say) is abandoned, and the page that
// was shown stays.
class CommandSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestAborted); }
};

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

void ProductListBrowser::registerCommandScheme()
{
    if (QWebEngineUrlScheme::schemeByName(commandScheme()).name() == commandScheme())
        return;
    // A plain scheme without a host: not local, so a page on the web may
    // navigate to it, and not secure or CORS-enabled, so nothing loads from it.
    QWebEngineUrlScheme scheme(commandScheme());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

ProductListBrowser::ProductListBrowser(QWidget* host, std::function<void(const std::string&)> aboutToNavigate,
                                       QObject* parent)
    : QObject(parent), host_(host), aboutToNavigate_(std::move(aboutToNavigate))
{
}

ProductListBrowser::~ProductListBrowser()
{
    // The view before the page, the page before its profile.
    delete view_.data();
    delete page_;
    delete profile_;
}

QWebEngineView* ProductListBrowser::view() const
{
    return view_.data();
}

void ProductListBrowser::load(const std::string& address)
{
    const QUrl url(fromUtf8(address));
    if (!isWebAddress(url))
        return;
    makeBrowser();
    if (!page_)
        return;
    if (host_)
        host_->raise();
    page_->load(url);
}

void ProductListBrowser::makeBrowser()
{
    if (page_ || !probe::webEngineCanRun())
        return;
    // No storage name: an off-the-record profile, which keeps nothing on
    // disk.
    profile_ = new QWebEngineProfile(this);
    probe::lockDown(*profile_);
    if (QWebEngineUrlScheme::schemeByName(commandScheme()).name() == commandScheme())
        profile_->installUrlSchemeHandler(commandScheme(), new CommandSchemeHandler(profile_));
    page_ = new ProductListPage([this](const std::string& address) { handOn(address); },
                                [this] { return takeUserAction(); }, profile_, this);
    if (host_) {
        view_ = new QWebEngineView(host_);
        // The engine's input widget inside the view is made, and may be
        // made again, later: each child is watched as it comes.
        view_->installEventFilter(this);
        view_->setPage(page_);
        for (QWidget* child : view_->findChildren<QWidget*>())
            child->installEventFilter(this);
        auto* layout = new QVBoxLayout(host_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        view_->show();
    }
}

bool ProductListBrowser::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == view_.data()) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        break;
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::MiddleButton)
            lastUserAction_ = std::chrono::steady_clock::now();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            lastUserAction_ = std::chrono::steady_clock::now();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ProductListBrowser::takeUserAction()
{
    if (!lastUserAction_ || std::chrono::steady_clock::now() - *lastUserAction_ > UserActionReach)
        return false;
    lastUserAction_.reset();
    return true;
}

void ProductListBrowser::handOn(const std::string& address)
{
    // Not inside the engine's callback: a command may run a nested event
    // loop while it waits for the network.
    QTimer::singleShot(0, this, [this, address] {
        if (aboutToNavigate_)
            aboutToNavigate_(address);
    });
}

} // namespace tessaro::desktop

#include "moc_ProductListBrowser.cpp"
