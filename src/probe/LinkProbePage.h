#pragma once

#include "probe/LockedDownPage.h"

namespace tessaro::probe {

class LinkProbe;

/// The page of the hidden browser. Every navigation it is about to make goes
/// through the probe's about-to-navigate rule, which may veto it; like every
/// locked-down page it never opens a window and shows no dialog, and it
/// writes no console output and chooses no file, since the pages it loads
/// are strangers' and nobody sees them.
class LinkProbePage final : public LockedDownPage {
    Q_OBJECT

public:
    LinkProbePage(LinkProbe& probe, QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    LinkProbe& probe_;
};

} // namespace tessaro::probe
