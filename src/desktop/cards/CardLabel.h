#pragma once

#include <QLabel>

namespace tessaro::desktop::cards {

/// A label that reports the clicks a card's links react to. Each signal
/// carries the label that raised it: the card list connects every clone's
/// signals to its template's, so a handler connected to the template hears
/// the clicks of every card and learns the card from the clone
/// (CardList::获取_标签表项序号). Presses, releases of other buttons and the
/// wheel still go on to the parent, as with a plain label.
///
/// An eliding label shows a caption too wide for it shortened with "…" and
/// the whole caption as its tooltip; caption() is always the whole caption,
/// text() what is shown.
class CardLabel : public QLabel {
    Q_OBJECT

public:
    explicit CardLabel(QWidget* parent = nullptr);

    void setEliding(bool eliding);
    bool isEliding() const { return eliding_; }
    /// The whole caption; a text put on the label with QLabel::setText is
    /// taken as the caption too.
    QString caption() const;
    void setCaption(const QString& caption);

Q_SIGNALS:
    /// The left button was released over the label.
    void leftButtonReleased(QWidget* source);
    /// The label was double-clicked with the left button.
    void doubleClicked(QWidget* source);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showCaption();

    bool eliding_ = false;
    QString caption_;
    // What the label last showed of the caption: a different text() was set
    // from outside.
    QString shown_;
};

/// A label's whole caption: a CardLabel's caption(), any other label's text.
QString captionOf(const QLabel& label);
void setCaptionOf(QLabel& label, const QString& caption);

} // namespace tessaro::desktop::cards
