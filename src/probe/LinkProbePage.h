#pragma once

#include "probe/LockedDownPage.h"

namespace tessaro::probe {

class LinkProbe;

/// The page of the hidden browser. Every navigation it is about to make goes
/// through the probe's about-to-navigate rule, which may veto it; like every
/// locked-down page it never opens a window, and it shows no dialog and
/// writes no console output, since the pages it loads are strangers' and
/// nobody sees them.
class LinkProbePage final : public LockedDownPage {
    Q_OBJECT

public:
    LinkProbePage(LinkProbe& probe, QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    LinkProbe& probe_;
};

} // namespace tessaro::probe
