// Starts the desktop main window against loopback copies of the six deal
// sites, runs one search from its search button, and saves a picture of the
// window once every site has finished. The window is first asked to take
// other sizes, as a user dragging its border would.
//
//     tessaro_screenshot OUTPUT.png [--closed HOSTKEY]
//     tessaro_screenshot OUTPUT.png --chart one|day|weeks|outlier
//
// --closed points one site's host setting (BaicaioHost, say) at a port where
// nothing listens, so the picture shows how a failing site is reported.
// --chart saves the price chart instead, for a made-up item with one price,
// a day of prices on two sites, weeks of prices on three, or ten days with
// one bogus ¥0.01 among them.
#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/PriceChartDialog.h"
#include "desktop/QtTranslations.h"
#include "search/SearchController.h"
#include "util/http/HttpClient.h"

#include "support/DealSiteServer.h"
#include "support/SixDealSites.h"
#include "support/desktop/StartedWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Product pictures: a few soft colours with a large glyph, encoded once as PNG
// on the UI thread; the servers pick one per picture name.
std::array<std::string, 6> makePictures()
{
    const std::array<QColor, 6> colours{QColor(0xF6, 0xD3, 0xC5), QColor(0xCF, 0xE8, 0xF6), QColor(0xD9, 0xF2, 0xD0),
                                        QColor(0xF9, 0xE7, 0xB8), QColor(0xE6, 0xD8, 0xF4), QColor(0xF4, 0xD6, 0xE4)};
    const std::array<QString, 6> glyphs{QStringLiteral("惠"), QStringLiteral("券"), QStringLiteral("省"),
                                        QStringLiteral("折"), QStringLiteral("购"), QStringLiteral("值")};
    std::array<std::string, 6> pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        QImage image(240, 240, QImage::Format_RGB32);
        image.fill(colours[i]);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(120);
        painter.setFont(font);
        painter.setPen(colours[i].darker(170));
        painter.drawText(image.rect(), Qt::AlignCenter, glyphs[i]);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures[i] = png.toStdString();
    }
    return pictures;
}

// A made-up history ending now: one price, a day's prices on two sites,
// or six weeks' prices on three.
std::optional<tessaro::client::PriceHistory> sampleHistory(const std::string& kind)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch() / 60'000 * 60'000;
    constexpr std::int64_t Hour = 3'600'000;
    tessaro::client::PriceHistory history{"jd:100012043978", {}, std::nullopt};
    if (kind == "one") {
        history.points.push_back({now, 70, "白菜哦"});
    } else if (kind == "day") {
        for (int i = 0; i < 36; ++i)
            history.points.push_back({now - 18 * Hour + i * Hour / 2, 129.0 - (i * 7) % 9 - (i > 30 ? 10 : 0),
                                      i % 3 ? "什么值得买" : "值值值"});
    } else if (kind == "weeks") {
        const char* sites[] = {"什么值得买", "白菜哦", "慢慢买"};
        for (int i = 0; i < 42; ++i)
            history.points.push_back({now - (42 - i) * 24 * Hour + (i % 5) * Hour,
                                      4999.0 - (i * 37) % 400 - (i / 10) * 50, sites[i % 3]});
    } else if (kind == "outlier") {
        for (int i = 0; i < 10; ++i)
            history.points.push_back({now - (10 - i) * 24 * Hour, i == 6 ? 0.01 : 99.0 - i, "白菜哦"});
    } else {
        return std::nullopt;
    }
    return history;
}

int saveChart(const char* output, const std::string& kind)
{
    const std::optional<tessaro::client::PriceHistory> history = sampleHistory(kind);
    if (!history) {
        std::fprintf(stderr, "no sample chart %s (one, day, weeks, outlier)\n", kind.c_str());
        return 2;
    }
    tessaro::desktop::PriceChartDialog dialog(*history, "某品牌 27英寸 4K 显示器", nullptr);
    dialog.show();
    for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 500;) {
        if (!settle.isValid())
            settle.start();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!dialog.grab().save(QString::fromLocal8Bit(output), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::string(argv[2]) == "--chart") {
        QApplication application(argc, argv);
        return saveChart(argv[1], argv[3]);
    }
    const bool closedSite = argc == 4 && std::string(argv[2]) == "--closed";
    if (argc != 2 && !closedSite) {
        std::fprintf(stderr,
                     "usage: tessaro_screenshot OUTPUT.png [--closed HOSTKEY | --chart one|day|weeks|outlier]\n");
        return 2;
    }
    const std::filesystem::path home = tessaro::test::freshWindowHome("tessaro-screenshot");

    QApplication application(argc, argv);
    tessaro::desktop::installQtTranslations(application);
    const std::array<std::string, 6> pictures = makePictures();

    tessaro::test::DealSiteServer sites{tessaro::util::setExtraCaFile};
    tessaro::test::SixDealSites six{sites, [&pictures](const std::string& name) -> std::optional<std::string> {
                                        return pictures[std::hash<std::string>{}(name) % pictures.size()];
                                    }};
    std::string settings = six.settingsText();
    if (closedSite) {
        const std::string key = std::string(argv[3]) + "=";
        const std::size_t at = settings.find(key);
        if (at == std::string::npos) {
            std::fprintf(stderr, "no host setting %s\n", argv[3]);
            return 2;
        }
        // Port 1 on loopback: the connection is refused at once.
        settings.replace(at, settings.find('\n', at) - at, key + "http://127.0.0.1:1");
    }
    std::ofstream(home / "Settings.ini") << settings;

    // The window fits the screen it is shown on, as the program's does.
    tessaro::desktop::MainWindow::Options options;
    options.screenArea = [] { return QGuiApplication::primaryScreen()->availableGeometry(); };
    const std::unique_ptr<tessaro::desktop::MainWindow> started = tessaro::test::startWindow(std::move(options));
    tessaro::desktop::MainWindow& window = *started;
    window.show();
    window.resize(1600, 1000);
    window.resize(500, 400);

    window.controls().setText(tessaro::controls::KeywordBox, "奶粉");
    window.searchController()->pressSearchButton();

    QElapsedTimer clock;
    clock.start();
    while (window.searchController()->isSearching() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the last cards and the status text paint.
    for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 500;) {
        if (!settle.isValid())
            settle.start();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!window.grab().save(output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %s\n", argv[1], window.controls().text(tessaro::controls::MainStatusBar).c_str());
    std::fflush(stdout);
    std::_Exit(0); // the window's workers and servers need no orderly end here
}
