#pragma once

#include <QStatusBar>

class QLabel;

namespace tessaro::desktop {

/// The window's status bar with its text panes. Its text is the text of the
/// first pane; before a pane exists there is none.
class StatusBar final : public QStatusBar {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    /// Adds a pane of `width` pixels showing `text`.
    void addPane(int width, const QString& text);
    int paneCount() const;

    QString firstPaneText() const;
    /// Does nothing while the bar has no pane.
    void setFirstPaneText(const QString& text);

private:
    QList<QLabel*> panes_;
};

} // namespace tessaro::desktop
