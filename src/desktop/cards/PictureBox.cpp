/*
 * Keeps a picture's encoded bytes, decodes them once into a pixmap, and paints it scaled down and
 * centred, caching the scaled copy.
 */
#include "desktop/cards/PictureBox.h"

#include <QPainter>

namespace tessaro::desktop::cards {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
}

void PictureBox::setPicture(const QByteArray& bytes)
{
    // Shared data of the same size is the same picture, so decoding it again is skipped.
    if (bytes.constData() == bytes_.constData() && bytes.size() == bytes_.size())
        return;
    bytes_ = bytes;
    pixmap_ = QPixmap();
    scaled_ = QPixmap();
    if (!bytes_.isEmpty())
        pixmap_.loadFromData(bytes_);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (pixmap_.isNull())
        return;
    const QRect area = contentsRect();
    if (area.isEmpty())
        return;
    // For example, a 400×300 picture in a 200×200 area is scaled to 200×150 and drawn 25 pixels
    // below the area's top. A picture that already fits keeps its own size.
    const QSize fitted = pixmap_.size().boundedTo(area.size()) == pixmap_.size()
                           ? pixmap_.size()
                           : pixmap_.size().scaled(area.size(), Qt::KeepAspectRatio);
    if (scaled_.size() != fitted)
        scaled_ =
            fitted == pixmap_.size() ? pixmap_ : pixmap_.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    const QPoint origin(area.left() + (area.width() - scaled_.width()) / 2,
                        area.top() + (area.height() - scaled_.height()) / 2);
    painter.drawPixmap(origin, scaled_);
}

} // namespace tessaro::desktop::cards

#include "moc_PictureBox.cpp"
