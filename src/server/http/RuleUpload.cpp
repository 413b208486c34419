/*
 * Turns a rule upload body into the rules to store for one machine id, or into the reason it is
 * refused, and builds the reply the program shows. readRuleUpload splits the body at the last rule
 * key, checks the id, then decodes the rule text and reads it line by line. Any refusal returns
 * before a rule is kept; unparsable lines are only counted, and bent push targets only named.
 */
#include "server/http/RuleUpload.h"

#include "monitor/BentPushTargets.h"
#include "monitor/MonitorAlert.h"
#include "monitor/MonitorEntry.h"
#include "monitor/MonitorLine.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

namespace tessaro::server {

namespace {

constexpr std::string_view IdPrefix = "id=";
constexpr std::string_view RulesKey = "&jknr=";

// Bytes below 0x20 and DEL count; bytes from 0x80 up are left to the UTF-8 check.
bool hasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

} // namespace

bool usableMachineId(std::string_view id, std::size_t bound)
{
    return !id.empty() && id.size() <= bound && !hasControlCharacter(id) && util::isValidUtf8(id);
}

std::variant<RuleUpload, UploadRefusal> readRuleUpload(std::string_view body, const ServiceConfig& config)
{
    // The id is sent as it is, so it may hold any byte; the rule text is
    // encoded and holds no "&". The last "&jknr=" therefore ends the id.
    const std::size_t rulesAt = body.rfind(RulesKey);
    if (!body.starts_with(IdPrefix) || rulesAt == std::string_view::npos || rulesAt < IdPrefix.size())
        return UploadRefusal{"the body is not id=…&jknr=…"};
    RuleUpload upload;
    upload.machineId = std::string(body.substr(IdPrefix.size(), rulesAt - IdPrefix.size()));
    if (upload.machineId.empty())
        return UploadRefusal{"the machine id is empty"};
    if (!usableMachineId(upload.machineId, config.maxFieldBytes))
        return UploadRefusal{"the machine id is too long, holds control characters or is not UTF-8"};
    upload.machineId = storableText(upload.machineId);

    const std::string text = util::urlDecode(body.substr(rulesAt + RulesKey.size()));
    // lineNumber counts every line, skipped ones too, so a refusal reason names the line as it
    // stands in the uploaded text.
    int lineNumber = 0;
    for (const std::string& line : monitor::monitorTextLines(text)) {
        ++lineNumber;
        if (line.size() > config.maxRuleLineBytes)
            return UploadRefusal{"line " + std::to_string(lineNumber) + " is longer than "
                                 + std::to_string(config.maxRuleLineBytes) + " bytes"};
        const std::optional<monitor::MonitorLineCells> cells = monitor::parseMonitorLine(line);
        if (!cells) {
            ++upload.skippedLines;
            continue;
        }
        // A push target that could reach another address or key than its
        // own is never stored, so it can never be pushed to.
        if (monitor::isBentPushTarget((*cells)[6])) {
            upload.refusedWords.push_back((*cells)[0]);
            continue;
        }
        // The rule-count bound is checked only for lines that would be stored, so skipped lines
        // and bent targets never count toward it.
        if (static_cast<int>(upload.rules.size()) >= config.maxRulesPerMachine)
            return UploadRefusal{"more than " + std::to_string(config.maxRulesPerMachine) + " rules"};
        if ((*cells)[0].size() > config.maxWordListBytes)
            return UploadRefusal{"the word list of line " + std::to_string(lineNumber) + " is longer than "
                                 + std::to_string(config.maxWordListBytes) + " bytes"};
        StoredRule rule;
        rule.machineId = upload.machineId;
        // position is the rule's index among the stored rules, not its line number: with one
        // skipped line before it, the third line gets position 1.
        rule.position = static_cast<int>(upload.rules.size());
        rule.cells = *cells;
        // Only the desktop target makes a rule unpushable; any other target read here has already
        // passed the bent check.
        rule.pushable = rule.cells[6] != monitor::DesktopPushTarget;
        upload.rules.push_back(std::move(rule));
    }
    return upload;
}

std::string ruleUploadReply(const RuleUpload& upload)
{
    std::string title;
    // An upload with nothing stored, skipped or refused gets a fixed title of its own. Otherwise
    // the title counts the stored rules, and adds the skipped-line count and the refused words
    // only when there are any.
    if (upload.rules.empty() && upload.skippedLines == 0 && upload.refusedWords.empty()) {
        title = "已清空云端监控";
    } else {
        title = "上传成功：" + std::to_string(upload.rules.size()) + " 条监控";
        if (upload.skippedLines > 0)
            title += "，" + std::to_string(upload.skippedLines) + " 行无法识别，已跳过";
        if (!upload.refusedWords.empty())
            title += "；以下监控的推送目标不是推送服务发放的格式，未上传：" + monitor::ruleLabels(upload.refusedWords);
    }
    return "<>" + title + "<>";
}

} // namespace tessaro::server
