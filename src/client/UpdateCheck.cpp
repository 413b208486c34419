#include "client/UpdateCheck.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "client/ProgramStarter.h"
#include "client/ServiceAccess.h"
#include "client/ServiceEndpoints.h"
#include "client/UpdateDownload.h"
#include "client/UpdateTarget.h"
#include "util/http/HttpClient.h"
#include "util/text/AsciiText.h"
#include "util/text/UrlCoding.h"

#include <optional>
#include <system_error>

namespace tessaro::client {

namespace {

using controls::MessageBoxAnswer;
using controls::MessageBoxButtons;

constexpr std::string_view MessageTitle = "您有新的消息";
constexpr std::string_view NoUpdateText = "未发现新版本！";
constexpr std::string_view NoUpdateTitle = "已是最新版";
constexpr std::string_view OfferTitle = "发现新版本，是否下载？";
constexpr std::string_view DownloadedText = "下载完成！";
constexpr std::string_view DownloadFailedText = "下载文件失败！错误代码：";
constexpr std::string_view UnverifiedText =
    "无法验证新版本的文件，已拒绝：签名、文件名或版本不符。将在浏览器中打开下载地址。";
// What Cancel at start-up sets the counter to: that many accepted offers
// before the start-up check offers again.
constexpr std::string_view CancelledCounter = "10";

std::string encoded(std::string_view value)
{
    return util::urlEncode(value, true, true);
}

} // namespace

UpdateCheck::UpdateCheck(controls::ControlState& controls, controls::UiDispatcher& ui,
                         const settings::Settings& settings, Options options)
    : controls_(controls)
    , ui_(ui)
    , settings_(settings)
    , serviceRoot_(settings.serviceHost().root())
    , publicKey_(settings.updatePublicKey())
    , options_(std::move(options))
{
    if (!options_.startProgram)
        options_.startProgram = &startProgramDetached;
}

std::string UpdateCheck::requestAddress() const
{
    return serviceRoot_ + std::string(ServiceEndpoints::updateCheck) + "?bb=" + encoded(options_.appVersion)
         + "&lx=qm&imei=" + encoded(controls_.text(controls::MachineIdBox));
}

void UpdateCheck::checkForUpdate(UpdateCheckMode mode)
{
    const std::string address = requestAddress();
    util::PageOptions options;
    options.extraHeaders = serviceAuthorization(settings_, address);
    std::string text;
    ui_.runWhileHandlingEvents([&] { text = util::fetchPage(address, options).text; });
    const UpdateReply reply = parseUpdateReply(text);

    if (!reply.message.empty())
        ui_.messageBox(reply.message, MessageTitle, MessageBoxButtons::Ok);
    if (!reply.startPage.empty() && options_.showStartPage) {
        options_.showStartPage(reply.startPage);
        controls_.setLeft(controls::ProductListWebBrowser, 0);
    }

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
    const std::int64_t counter = util::leadingInteger(util::trimAscii(controls_.text(controls::UpdateNoticeCountBox)));
    if (counter >= 1)
        return;
    if (!askToDownload(reply)) {
        controls_.setText(controls::UpdateNoticeCountBox, CancelledCounter);
        return;
    }
    if (takeOffer(reply, UpdateCheckMode::StartUp))
        controls_.setText(controls::UpdateNoticeCountBox, std::to_string(counter - 1));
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
    if (!isProgramDownload(address)) {
        ui_.openAddress(address);
        return true;
    }
    // Nothing reaches the data directory before the publisher's signature
    // over the version, the name and the digest has verified: a name that is
    // not a plain program name, or names one of the program's own files, is
    // refused outright.
    const std::optional<std::filesystem::path> target = updateTarget(options_.downloadDirectory, reply.fileName);
    if (!target)
        return refuseUnverified(address);
    FetchedDescription fetched;
    ui_.runWhileHandlingEvents([&] { fetched = fetchUpdateDescription(address, publicKey_); });
    if (fetched.result.outcome == UpdateFetchOutcome::FetchFailed)
        return reportDownloadFailure(address, fetched.result.failureCode);
    // A signed description of an older build, or of another name, is no
    // offer of this one.
    const std::optional<UpdateDescription>& description = fetched.description;
    if (!description || description->fileName != reply.fileName
        || !isNewerVersion(description->version, options_.appVersion))
        return refuseUnverified(address);

    // At start-up a file that is there already is not fetched again when it
    // is the signed one; the menu always fetches.
    bool ready = false;
    if (mode == UpdateCheckMode::StartUp) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(*target, error))) {
            ui_.runWhileHandlingEvents([&] { ready = fileMatchesDescription(*target, *description); });
            if (!ready)
                return refuseUnverified(address);
        }
    }
    if (!ready) {
        UpdateDownloadResult download;
        ui_.runWhileHandlingEvents([&] { download = downloadVerifiedUpdate(address, *target, *description); });
        if (download.outcome == UpdateFetchOutcome::FetchFailed)
            return reportDownloadFailure(address, download.failureCode);
        if (download.outcome == UpdateFetchOutcome::Unverified)
            return refuseUnverified(address);
        ui_.messageBox(DownloadedText, "", MessageBoxButtons::Ok);
    }

    // The new version would defer to this one while it runs, so this one
    // ends once the new one has started.
    if (makeExecutable(*target) && options_.startProgram(*target)) {
        if (options_.endProgram)
            options_.endProgram();
        return true;
    }
    ui_.openAddress(address);
    return true;
}

bool UpdateCheck::refuseUnverified(const std::string& address)
{
    ui_.messageBox(UnverifiedText, "", MessageBoxButtons::Ok);
    ui_.openAddress(address);
    return true;
}

bool UpdateCheck::reportDownloadFailure(const std::string& address, int failureCode)
{
    ui_.messageBox(std::string(DownloadFailedText) + std::to_string(failureCode), "", MessageBoxButtons::Ok);
    ui_.openAddress(address);
    return false;
}

} // namespace tessaro::client
