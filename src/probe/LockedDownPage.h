#pragma once

#include <QWebEnginePage>

namespace tessaro::probe {

/// A page for content the program does not control, to be used with a
/// profile made by lockDown(): requests for credentials (of a site or a
/// proxy) and for devices or other permissions are refused at once, without
/// asking the user, the page never opens a window, and its scripts show no
/// dialog (an alert is dropped, a confirm is declined and a prompt
/// cancelled; a page's wish to be kept before it is left is overruled), so a
/// page cannot put a box of its own before the user.
/// Subclasses decide where it may navigate.
class LockedDownPage : public QWebEnginePage {
    Q_OBJECT

public:
    LockedDownPage(QWebEngineProfile* profile, QObject* parent);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
};

} // namespace tessaro::probe
