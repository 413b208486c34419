#include "probe/LinkProbePage.h"

#include "probe/LinkProbe.h"

#include <QAuthenticator>

namespace tessaro::probe {

LinkProbePage::LinkProbePage(LinkProbe& probe, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), probe_(probe)
{
    // A page that asks for credentials, a camera or the screen is refused
    // at once; connecting here also keeps the view from asking the user.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

bool LinkProbePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // A load the probe asked for has met the rule already (LinkProbe::navigate).
    if (isMainFrame && type == NavigationTypeTyped)
        return true;
    return probe_.aboutToNavigate(url, isMainFrame);
}

QWebEnginePage* LinkProbePage::createWindow(WebWindowType)
{
    return nullptr;
}

void LinkProbePage::javaScriptAlert(const QUrl&, const QString&) {}

bool LinkProbePage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool LinkProbePage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void LinkProbePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

QStringList LinkProbePage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}

} // namespace tessaro::probe
