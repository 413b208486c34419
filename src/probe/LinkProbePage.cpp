#include "probe/LinkProbePage.h"

#include "probe/LinkProbe.h"

namespace tessaro::probe {

LinkProbePage::LinkProbePage(LinkProbe& probe, QWebEngineProfile* profile, QObject* parent)
    : LockedDownPage(profile, parent), probe_(probe)
{
}

bool LinkProbePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // A load the probe asked for has met the rule already (LinkProbe::navigate).
    if (isMainFrame && type == NavigationTypeTyped)
        return true;
    return probe_.aboutToNavigate(url, isMainFrame);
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
