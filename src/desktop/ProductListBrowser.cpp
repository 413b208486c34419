#include "desktop/ProductListBrowser.h"

#include "desktop/QtText.h"
#include "probe/LockedDownPage.h"
#include "probe/LockedDownProfile.h"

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

// Every navigation goes to the browser's handler and goes ahead; as on any
// locked-down page, windows are never opened and requests for credentials or
// devices are refused.
class ProductListPage final : public probe::LockedDownPage {
public:
    ProductListPage(std::function<void(const std::string&)> aboutToNavigate, QWebEngineProfile* profile,
                    QObject* parent)
        : LockedDownPage(profile, parent), aboutToNavigate_(std::move(aboutToNavigate))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        aboutToNavigate_(url.toString(QUrl::FullyEncoded).toStdString());
        return true;
    }

private:
    std::function<void(const std::string&)> aboutToNavigate_;
};

// A command has been handed on when its request starts; the request itself
// is abandoned, so the page that was shown stays.
class CommandSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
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
    page_ = new ProductListPage([this](const std::string& address) { handOn(address); }, profile_, this);
    if (host_) {
        view_ = new QWebEngineView(host_);
        view_->setPage(page_);
        auto* layout = new QVBoxLayout(host_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        view_->show();
    }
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
