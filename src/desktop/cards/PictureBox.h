#pragma once

#include <QByteArray>
#include <QFrame>
#include <QPixmap>

namespace tessaro::desktop::cards {

/// A picture box: a framed area that shows an image given as its encoded
/// bytes (PNG, JPEG, GIF …) and can hold other controls. The picture is shown
/// whole, scaled down to fit and centred; bytes that do not decode show
/// nothing.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    /// Sets the picture's bytes; an empty array removes the picture.
    void setPicture(const QByteArray& bytes);
    /// The bytes last set, as they were given.
    const QByteArray& picture() const { return bytes_; }
    /// Whether the bytes decoded into an image.
    bool hasImage() const { return !pixmap_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray bytes_;
    QPixmap pixmap_;
    // The picture scaled to the last size it was painted at, so repaints while
    // the list scrolls do not scale it again.
    QPixmap scaled_;
};

} // namespace tessaro::desktop::cards
