/*
 * Sends every navigation of the hidden browser's page, except the loads the probe itself asked
 * for, through the probe's rule. The page also drops console output and cancels file choices.
 */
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
    // Subframe navigations and any main-frame navigation that was not typed, such as a link or a
    // redirect, meet the probe's rule here.
    return probe_.aboutToNavigate(url, isMainFrame);
}

void LinkProbePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
}

QStringList LinkProbePage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list cancels the file choice.
    return {};
}

} // namespace tessaro::probe

#include "moc_LinkProbePage.cpp"
