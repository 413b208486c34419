#include "desktop/BusyOverlay.h"

#include <QPainter>

namespace tessaro::desktop {

namespace {

constexpr int FrameMilliseconds = 33;
constexpr int DegreesPerFrame = 12;
constexpr int Radius = 18;
constexpr int PenWidth = 4;

} // namespace

BusyOverlay::BusyOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    timer_.setInterval(FrameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + DegreesPerFrame) % 360;
        update();
    });
}

void BusyOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(255, 255, 255, 160));

    // Centred on the part of the overlay that lies inside the parent, which
    // is what the user sees of it.
    QRect seen = rect();
    if (parentWidget())
        seen = rect().intersected(QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size()));
    const QPointF centre = QRectF(seen).center();

    const QRectF ring(centre.x() - Radius, centre.y() - Radius, 2.0 * Radius, 2.0 * Radius);
    painter.setPen(QPen(QColor(0, 0, 0, 30), PenWidth));
    painter.drawEllipse(ring);
    QPen arc(palette().color(QPalette::Highlight), PenWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void BusyOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void BusyOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tessaro::desktop

#include "moc_BusyOverlay.cpp"
