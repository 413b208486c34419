#pragma once

#include "server/ServiceConfig.h"
#include "server/store/StoreRecords.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaro::server {

/// An upload as the service takes it: the machine id's new rules, and how
/// many lines were no rule (skipped, as a paste skips them).
struct RuleUpload {
    std::string machineId;
    std::vector<StoredRule> rules;
    int skippedLines = 0;
};

/// Why an upload was refused: the reason, for the 4xx reply and the log.
struct UploadRefusal {
    std::string reason;
};

/// Reads the form body "id=" + machine id (unencoded) + "&jknr=" + the
/// percent-encoded rule text. The text is cut into lines and each read by
/// the seven-part rule; a rule that pushes to the desktop only is kept but
/// not pushable. Refused, changing nothing: a body of another form, an empty
/// or overlong machine id or one with control characters, a line longer
/// than the bound, a rule whose word list is longer than its bound, more rules
/// than the bound.
std::variant<RuleUpload, UploadRefusal> readRuleUpload(std::string_view body, const ServiceConfig& config);

/// The reply the program shows: the title between two "<>" markers.
std::string ruleUploadReply(const RuleUpload& upload);

} // namespace tessaro::server
