#pragma once

#include <QLabel>

namespace tessaro::display::ui {

/// A label that reports the clicks a card's links react to. Each signal
/// carries the label that raised it: the card list connects every clone's
/// signals to its template's, so a handler connected to the template hears
/// the clicks of every card and learns the card from the clone
/// (CardList::获取_标签表项序号). Presses, releases of other buttons and the
/// wheel still go on to the parent, as with a plain label.
class CardLabel : public QLabel {
    Q_OBJECT

public:
    explicit CardLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    /// The left button was released over the label.
    void leftButtonReleased(QWidget* source);
    /// The label was double-clicked with the left button.
    void doubleClicked(QWidget* source);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace tessaro::display::ui
