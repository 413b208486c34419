#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace tessaro::desktop {

/// The browser 超文本浏览框商品列表: shows the start page the Tessaro service
/// names over the card area. Links on that page are commands ("cmd:bt=…",
/// "cmd:zdl=…"), which open shop pages: a command is handed on only when the
/// user clicked its link in the page itself, never when a script, a form, a
/// redirect or a frame heads for it. A command address loads nothing and
/// the page stays; other addresses load as usual. Like every locked-down
/// page, it shows no script dialogs.
///
/// Qt WebEngine is not touched until the first load(): the profile, the
/// page and the web view inside the placeholder are made then, so a start
/// without a start page starts no web engine. The page is our service's, but
/// what it links to is not, so it loads in the same closed room as the
/// hidden browser's pages, and it opens no windows.
class ProductListBrowser final : public QObject {
    Q_OBJECT

public:
    /// The scheme of the command addresses.
    static constexpr std::string_view CommandScheme = "cmd";

    /// Makes the command scheme known to the web engine, so that a command
    /// address reaches the about-to-navigate handler instead of being
    /// dropped by the engine as an unknown scheme. Call it before the
    /// application object exists (the engine reads its schemes then); without
    /// it commands are refused and nothing else changes.
    static void registerCommandScheme();

    /// `aboutToNavigate` receives each command the user clicked (fully
    /// encoded) from the event loop, after the engine's callback has
    /// returned, since a command may wait for the network while it processes
    /// events.
    ProductListBrowser(QWidget* host, std::function<void(const std::string& address)> aboutToNavigate,
                       QObject* parent = nullptr);
    ~ProductListBrowser() override;

    /// Loads an http or https address (anything else is ignored), making the
    /// web view at the first use. UI thread.
    void load(const std::string& address);

    /// Whether the web engine objects have been made.
    bool hasBrowser() const { return page_ != nullptr; }
    /// The page; null before the first load.
    QWebEnginePage* page() const { return page_; }
    /// The view in the placeholder; null before the first load.
    QWebEngineView* view() const;

protected:
    // Notes the user's clicks and Enter keys in the view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeBrowser();
    void handOn(const std::string& address);
    // Whether the user clicked or pressed Enter in the view a moment ago;
    // the action is used up.
    bool takeUserAction();

    QPointer<QWidget> host_;
    std::function<void(const std::string&)> aboutToNavigate_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    std::optional<std::chrono::steady_clock::time_point> lastUserAction_;
};

} // namespace tessaro::desktop
