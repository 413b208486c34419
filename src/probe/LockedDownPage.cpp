#include "probe/LockedDownPage.h"

#include <QAuthenticator>
#include <QCoreApplication>

namespace tessaro::probe {

namespace {

// The question the engine puts when a page asks to be kept before it is left.
constexpr const char* LeaveQuestion =
    "Are you sure you want to leave this page? Changes that you made may not be saved.";

} // namespace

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

void LockedDownPage::javaScriptAlert(const QUrl&, const QString&)
{
}

bool LockedDownPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    // A page that would keep the user from leaving (its before-unload
    // handler) is asked about through this same question, in the engine's
    // own words: the program or the user chose to go on, so it goes on.
    // Every question of a script is declined.
    return msg == QCoreApplication::translate("QWebEnginePage", LeaveQuestion);
}

bool LockedDownPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

} // namespace tessaro::probe

#include "moc_LockedDownPage.cpp"
