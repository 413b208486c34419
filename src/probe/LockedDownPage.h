#pragma once

#include <QWebEnginePage>

namespace tessaro::probe {

/// A page for content the program does not control, to be used with a
/// profile made by lockDown(): requests for credentials (of a site or a
/// proxy) and for devices or other permissions are refused at once, without
/// asking the user, and the page never opens a window. Subclasses decide
/// where it may navigate.
class LockedDownPage : public QWebEnginePage {
    Q_OBJECT

public:
    LockedDownPage(QWebEngineProfile* profile, QObject* parent);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};

} // namespace tessaro::probe
