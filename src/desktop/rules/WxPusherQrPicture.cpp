#include "desktop/rules/WxPusherQrPicture.h"

#include "platform/DataDirectory.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <filesystem>

namespace tessaro::desktop::rules {

namespace {

// A stand-in for the subscription code when no picture file is set or it
// cannot be read: a white square with the three corner marks of a QR code.
QPixmap drawnQrStandIn(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const int side = std::min(size.width(), size.height());
    const int mark = side * 7 / 29;
    const int margin = side / 29;
    const int module = std::max(1, mark / 7);
    auto drawMark = [&](int x, int y) {
        painter.fillRect(x, y, mark, mark, Qt::black);
        painter.fillRect(x + module, y + module, mark - 2 * module, mark - 2 * module, Qt::white);
        painter.fillRect(x + 2 * module, y + 2 * module, mark - 4 * module, mark - 4 * module, Qt::black);
    };
    drawMark(margin, margin);
    drawMark(side - margin - mark, margin);
    drawMark(margin, side - margin - mark);
    return picture;
}

} // namespace

void showWxPusherQrPicture(QLabel& picture, const std::string& setting)
{
    QPixmap code;
    if (!setting.empty()) {
        std::filesystem::path file(setting);
        // A relative path lies in the data directory, beside Config.data.
        if (file.is_relative())
            file = platform::dataDirectory() / file;
        code.load(QFile::decodeName(file.c_str()));
    }
    if (code.isNull())
        code = drawnQrStandIn(picture.size());
    picture.setPixmap(code.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture.setAlignment(Qt::AlignCenter);
}

} // namespace tessaro::desktop::rules
