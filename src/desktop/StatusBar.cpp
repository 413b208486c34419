#include "desktop/StatusBar.h"

#include <QLabel>

namespace tessaro::desktop {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void StatusBar::addPane(int width, const QString& text)
{
    auto* pane = new QLabel(text, this);
    pane->setObjectName(QStringLiteral("statusPane%1").arg(panes_.size() + 1));
    pane->setMinimumWidth(0);
    pane->setFixedWidth(width);
    // A permanent widget, so that status tips shown while the pointer rests
    // on a control never cover what the program wrote.
    addPermanentWidget(pane, 0);
    panes_.append(pane);
}

int StatusBar::paneCount() const
{
    return static_cast<int>(panes_.size());
}

QString StatusBar::firstPaneText() const
{
    return panes_.isEmpty() ? QString() : panes_.front()->text();
}

void StatusBar::setFirstPaneText(const QString& text)
{
    if (!panes_.isEmpty())
        panes_.front()->setText(text);
}

} // namespace tessaro::desktop

#include "moc_StatusBar.cpp"
