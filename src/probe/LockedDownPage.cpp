#include "probe/LockedDownPage.h"

#include <QAuthenticator>

namespace tessaro::probe {

LockedDownPage::LockedDownPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    // A page that asks for credentials, a camera or the screen is refused
    // at once; connecting here also keeps a view from asking the user.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

QWebEnginePage* LockedDownPage::createWindow(WebWindowType)
{
    return nullptr;
}

void LockedDownPage::javaScriptAlert(const QUrl&, const QString&) {}

bool LockedDownPage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool LockedDownPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

} // namespace tessaro::probe
