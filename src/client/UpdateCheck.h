#pragma once

#include "settings/Settings.h"
#include "client/UpdateReply.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::client {

/// Who asked for the update check: the start of the program, quiet unless
/// there is something to show, or the user from a menu.
enum class UpdateCheckMode : int { Menu = 0, StartUp = 1 };

/// The update check: asks the Tessaro service for the newest version, shows
/// its message and start page, offers a newer version and downloads, checks
/// and starts it, or opens its page in the web browser.
///
/// Runs on the UI thread; the network work (the request, a download, the
/// signature) runs through UiDispatcher::runWhileHandlingEvents, so the
/// window stays live while it waits. A program is saved and started only
/// when its description (version, file name, digest; see UpdateDescription)
/// is signed under the UpdatePublicKey setting, names a newer version and
/// the reply's file name, and the downloaded bytes match it; otherwise the
/// user is told so and its address opens in the browser.
class UpdateCheck {
public:
    struct Options {
        /// The running version, sent and compared.
        std::string appVersion;
        /// Where downloads are saved: the data directory.
        std::filesystem::path downloadDirectory;
        /// Loads an address into the browser 超文本浏览框商品列表; null shows
        /// no start page (the front end without a window).
        std::function<void(const std::string& address)> showStartPage;
        /// Starts a checked program without waiting for it; true when it
        /// started. startProgramDetached when null.
        std::function<bool(const std::filesystem::path& program)> startProgram;
        /// Ends the running program after a new version has started; null
        /// keeps it running.
        std::function<void()> endProgram;
    };

    /// Reads ServiceHost and UpdatePublicKey from `settings` here.
    UpdateCheck(controls::ControlState& controls, controls::UiDispatcher& ui, const settings::Settings& settings,
                Options options);

    /// The check in `mode`; everything it finds is shown to the user.
    void checkForUpdate(UpdateCheckMode mode);

    /// The request: ServiceHost + "/qmtx/gx.php?bb=" + the version + "&lx=qm&imei="
    /// + the machine id, both values with every byte outside the unreserved
    /// characters percent-encoded.
    std::string requestAddress() const;

private:
    // The offer of a newer version, accepted: the browser, or the download,
    // its check and its start. True when it ended with the browser opened or
    // the program started (the start-up counter then goes down).
    bool takeOffer(const UpdateReply& reply, UpdateCheckMode mode);
    void offerAtStartUp(const UpdateReply& reply);
    void offerFromMenu(const UpdateReply& reply);
    bool askToDownload(const UpdateReply& reply);
    // Tells the user the offered file could not be verified, then opens
    // its address; true (the offer ended with the browser).
    bool refuseUnverified(const std::string& address);
    // Shows the download's failure code, then opens its address; false.
    bool reportDownloadFailure(const std::string& address, int failureCode);

    controls::ControlState& controls_;
    controls::UiDispatcher& ui_;
    settings::Settings settings_; // for the access key sent to the service
    std::string serviceRoot_;
    std::string publicKey_;
    Options options_;
};

} // namespace tessaro::client
