#pragma once

#include <QTimer>
#include <QWidget>

namespace tessaro::desktop {

/// The loading picture over the card area: a light veil with a turning
/// indicator, animated only while it is shown. It lets the pointer through,
/// so the cards under it stay usable.
class BusyOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit BusyOverlay(QWidget* parent = nullptr);

    bool isAnimating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace tessaro::desktop
