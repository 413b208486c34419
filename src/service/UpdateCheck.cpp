/*
 * Checks the update service for a newer version and offers it to the user. checkForUpdate fetches
 * and parses the reply while UI events keep running, then shows any message and start page. It
 * passes a newer version to offerAtStartUp or offerFromMenu, which both ask through askToDownload
 * before calling takeOffer. takeOffer downloads a program file into the download directory and
 * starts it only after its signature is verified. In every other case it opens the download
 * address for the user.
 */
#include "service/UpdateCheck.h"

#include "app/ControlState.h"
#include "app/MainWindowControls.h"
#include "app/UiDispatcher.h"
#include "service/ProgramStarter.h"
#include "service/ServiceEndpoints.h"
#include "service/UpdateDownload.h"
#include "service/UpdateTarget.h"
#include "util/http/HttpClient.h"
#include "util/text/AsciiText.h"
#include "util/text/UrlCoding.h"

#include <optional>
#include <system_error>

namespace tessaro::service {

namespace {

using app::MessageBoxAnswer;
using app::MessageBoxButtons;

constexpr std::string_view MessageTitle = "您有新的消息";
constexpr std::string_view NoUpdateText = "未发现新版本！";
constexpr std::string_view NoUpdateTitle = "已是最新版";
constexpr std::string_view OfferTitle = "发现新版本，是否下载？";
constexpr std::string_view DownloadedText = "下载完成！";
constexpr std::string_view DownloadFailedText = "下载文件失败！错误代码：";
// What Cancel at start-up sets the counter to: that many accepted offers
// before the start-up check offers again.
constexpr std::string_view CancelledCounter = "10";

std::string encoded(std::string_view value)
{
    return util::urlEncode(value, true, true);
}

} // namespace

UpdateCheck::UpdateCheck(app::ControlState& controls, app::UiDispatcher& ui, const app::Settings& settings,
                         Options options)
    : controls_(controls), ui_(ui), serviceRoot_(settings.serviceHost().root()),
      publicKey_(settings.updatePublicKey()), options_(std::move(options))
{
    // With no starter given, startProgramDetached is used, so takeOffer can call startProgram
    // without checking it.
    if (!options_.startProgram)
        options_.startProgram = &startProgramDetached;
}

std::string UpdateCheck::requestAddress() const
{
    // The query carries the app version as bb, the fixed lx=qm, and the machine id from its box as
    // imei, each value URL-encoded.
    return serviceRoot_ + std::string(ServiceEndpoints::updateCheck) + "?bb=" + encoded(options_.appVersion)
        + "&lx=qm&imei=" + encoded(controls_.text(app::MachineIdBox));
}

void UpdateCheck::checkForUpdate(UpdateCheckMode mode)
{
    const std::string address = requestAddress();
    std::string text;
    ui_.runWhileHandlingEvents([&] { text = util::fetchPage(address).text; });
    const UpdateReply reply = parseUpdateReply(text);

    if (!reply.message.empty())
        ui_.messageBox(reply.message, MessageTitle, MessageBoxButtons::Ok);
    if (!reply.startPage.empty() && options_.showStartPage) {
        options_.showStartPage(reply.startPage);
        controls_.setLeft(app::ProductListWebBrowser, 0);
    }

    // A version that is not newer ends the check. Only the menu says so; at start-up the check
    // stays quiet.
    if (!isNewerVersion(reply.version, options_.appVersion)) {
        if (mode == UpdateCheckMode::Menu)
            ui_.messageBox(NoUpdateText, NoUpdateTitle, MessageBoxButtons::Ok);
        return;
    }
    if (mode == UpdateCheckMode::StartUp)
        offerAtStartUp(reply);
    else
        offerFromMenu(reply);
}

void UpdateCheck::offerAtStartUp(const UpdateReply& reply)
{
    // While the counter is 1 or more the start stays quiet about updates;
    // only an accepted offer counts it down.
    const std::int64_t counter = util::leadingInteger(util::trimAscii(controls_.text(app::UpdateNoticeCountBox)));
    if (counter >= 1)
        return;
    if (!askToDownload(reply)) {
        // Cancel stores CancelledCounter, so later start-up checks return before asking for as
        // long as the box holds 1 or more.
        controls_.setText(app::UpdateNoticeCountBox, CancelledCounter);
        return;
    }
    // takeOffer returns false only when a download failed, and in that case the counter is left
    // unchanged.
    if (takeOffer(reply, UpdateCheckMode::StartUp))
        controls_.setText(app::UpdateNoticeCountBox, std::to_string(counter - 1));
}

void UpdateCheck::offerFromMenu(const UpdateReply& reply)
{
    if (askToDownload(reply))
        takeOffer(reply, UpdateCheckMode::Menu);
}

bool UpdateCheck::askToDownload(const UpdateReply& reply)
{
    return ui_.messageBox(reply.releaseNotes, OfferTitle, MessageBoxButtons::OkCancel) == MessageBoxAnswer::Ok;
}

bool UpdateCheck::takeOffer(const UpdateReply& reply, UpdateCheckMode mode)
{
    const std::string& address = reply.downloadAddress;
    // An address without ".AppImage" is not a program to run, so it is simply opened and counts as
    // taken.
    if (!isProgramDownload(address)) {
        ui_.openAddress(address);
        return true;
    }
    // A name that is no bare file name, or names one of the program's own
    // files, is not written: the user fetches the version by hand.
    const std::optional<std::filesystem::path> target = updateTarget(options_.downloadDirectory, reply.fileName);
    if (!target) {
        ui_.openAddress(address);
        return true;
    }

    // At start-up a file that is there already is not fetched again; the
    // menu always fetches.
    std::error_code error;
    // If exists reports an error, the file counts as absent and is fetched.
    if (mode == UpdateCheckMode::Menu || !std::filesystem::exists(*target, error)) {
        UpdateDownloadResult download;
        ui_.runWhileHandlingEvents([&] { download = downloadUpdate(address, *target); });
        if (!download.complete) {
            ui_.messageBox(std::string(DownloadFailedText) + std::to_string(download.failureCode), "",
                           MessageBoxButtons::Ok);
            ui_.openAddress(address);
            return false;
        }
        ui_.messageBox(DownloadedText, "", MessageBoxButtons::Ok);
    }

    // Only the publisher's own file is ever started.
    bool verified = false;
    ui_.runWhileHandlingEvents([&] { verified = verifyDownloadedUpdate(*target, address, publicKey_); });
    // The three steps run in order and stop at the first failure. Any failure opens the address,
    // and the offer still counts as taken.
    if (verified && makeExecutable(*target) && options_.startProgram(*target))
        return true;
    ui_.openAddress(address);
    return true;
}

} // namespace tessaro::service
