/*
 * Turns the monitor list into the text the service keeps, and posts it. monitorUploadText and
 * localRulesText filter the list's entries into MonitorLines, and monitorUploadBody wraps the
 * upload text in a form body with the machine id. uploadMonitorList reads the list and posts that
 * body inside ui.runWhileHandlingEvents. It judges the outcome by the title uploadReplyTitle finds
 * in the reply, and falls back on the status code only when no title came.
 */
#include "monitor/MonitorUpload.h"

#include "controls/MainWindowControls.h"
#include "client/ServiceAccess.h"
#include "monitor/MonitorLine.h"
#include "monitor/MonitorList.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::monitor {

std::string monitorUploadText(const std::vector<MonitorEntry>& entries)
{
    std::string text;
    for (const MonitorEntry& entry : entries) {
        // Desktop-only rules stay local and only ticked phone rules are sent, so a list with only
        // desktop rules uploads an empty text.
        if (!entry.active || entry.pushTarget == DesktopPushTarget)
            continue;
        text += monitorLine(entry);
        text += "\r\n";
    }
    return text;
}

std::string localRulesText(const std::vector<MonitorEntry>& entries)
{
    std::string text;
    for (const MonitorEntry& entry : entries) {
        if (!entry.active)
            continue;
        text += monitorLine(entry);
        text += "\r\n";
    }
    return text;
}

std::string monitorUploadBody(std::string_view machineId, std::string_view uploadText)
{
    return "id=" + std::string(machineId) + "&jknr=" + util::urlEncode(uploadText, true, true);
}

std::string uploadReplyTitle(std::string_view replyText)
{
    const std::string marked = util::textBetween(replyText, MonitorLineSeparator, MonitorLineSeparator);
    std::string title;
    title.reserve(marked.size());
    for (const char c : marked) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and up are kept, so multibyte UTF-8 characters in the title survive; only C0
        // controls and DEL are dropped.
        if (byte >= 0x20 && byte != 0x7F)
            title += c;
    }
    return title;
}

UploadOutcome uploadMonitorList(controls::ControlState& controls, controls::UiDispatcher& ui,
                                client::ServiceClient& service)
{
    const std::string text = monitorUploadText(monitorEntries(controls));
    // The question is asked only when the text is empty, by short-circuit. An empty upload that is
    // confirmed is still posted, which clears the service's rules.
    if (text.empty()
        && ui.messageBox(ClearCloudText, ClearCloudTitle, controls::MessageBoxButtons::YesNo)
               != controls::MessageBoxAnswer::Yes)
        return UploadOutcome::Declined;

    const std::string body = monitorUploadBody(controls.text(controls::MachineIdBox), text);
    std::string replyText;
    int status = 0;
    ui.runWhileHandlingEvents([&service, &body, &replyText, &status] {
        if (service.monitorUploadAddress().empty())
            service.discoverService(client::FallbackSet::BackupHost);
        const std::string address = service.monitorUploadAddress();
        // With no address even after discovery, nothing is posted: status stays 0 and the reply
        // stays empty, so the outcome below is Failed with the generic message.
        if (address.empty())
            return;
        util::DataOptions options;
        options.methodCode = util::Post;
        options.bodyText = body;
        options.extraHeaders = service.authorization(address);
        const util::DataReply reply = util::fetchData(address, options);
        status = reply.statusCode;
        replyText = util::utf8ToText(reply.body);
    });

    const std::string title = uploadReplyTitle(replyText);
    // A title outranks any status. refusedForKey is tested first, so it picks the message when
    // both tests hold.
    if (title.empty() && (client::refusedForKey(status) || client::refusedForThisKey(status))) {
        ui.messageBox(client::refusedForKey(status) ? UploadNeedsKeyMessage : UploadKeyRefusedMessage,
                      UploadFailedTitle, controls::MessageBoxButtons::Ok);
        return UploadOutcome::Failed;
    }
    if (title.empty()) {
        ui.messageBox(UploadFailedMessage, UploadFailedTitle, controls::MessageBoxButtons::Ok);
        return UploadOutcome::Failed;
    }
    ui.messageBox(UploadedMessage, title, controls::MessageBoxButtons::Ok);
    return UploadOutcome::Uploaded;
}

} // namespace tessaro::monitor
