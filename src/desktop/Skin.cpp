#include "desktop/Skin.h"

#include "desktop/LinkLabelFeedback.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// The resource lives in the desktop library, a static library, whose
// resource initialiser the linker would drop unless something calls it.
static void initialiseResources()
{
    Q_INIT_RESOURCE(tessaro);
}

namespace tessaro::desktop {

namespace {

void loadResources()
{
    static const bool loaded = [] {
        initialiseResources();
        return true;
    }();
    (void)loaded;
}

// Drawn when the icon file cannot be read (no SVG support).
QIcon drawnIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0xe4));
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setBrush(QColor(0xe0, 0x2e, 0x24));
    painter.drawEllipse(QPointF(44, 44), 9, 9);
    return QIcon(pixmap);
}

} // namespace

QString Skin::styleSheet()
{
    loadResources();
    QFile file(QStringLiteral(":/tessaro/tessaro.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QIcon Skin::icon()
{
    loadResources();
    QIcon icon(QStringLiteral(":/tessaro/tessaro.svg"));
    if (icon.pixmap(32, 32).isNull())
        return drawnIcon();
    return icon;
}

void Skin::apply(QWidget& window)
{
    window.setStyleSheet(styleSheet());
    LinkLabelFeedback::install();
}

} // namespace tessaro::desktop
