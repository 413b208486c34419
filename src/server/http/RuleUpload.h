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
    /// The words of the rules refused for a push target that names a push
    /// service but an address it never issues (monitor::isBentPushTarget):
    /// they are not stored, and the reply names them.
    std::vector<std::string> refusedWords;
};

/// Why an upload was refused: the reason, for the 4xx reply and the log.
struct UploadRefusal {
    std::string reason;
};

/// Whether a machine id can be kept as it was sent: valid UTF-8, no control
/// character, at most `bound` bytes and not empty. Ids that differ only in
/// invalid bytes would otherwise be stored as one.
bool usableMachineId(std::string_view id, std::size_t bound);

/// Reads the form body "id=" + machine id (unencoded) + "&jknr=" + the
/// percent-encoded rule text. The text is cut into lines and each read by
/// the seven-part rule; a rule that pushes to the desktop only is kept but
/// not pushable, and one whose push target is bent is left out and named in
/// the reply (the rest are stored). Refused, changing nothing: a body of another form, an empty
/// or overlong machine id or one with control characters, a line longer
/// than the bound, a rule whose word list is longer than its bound, more rules
/// than the bound.
std::variant<RuleUpload, UploadRefusal> readRuleUpload(std::string_view body, const ServiceConfig& config);

/// The reply the program shows: the title between two "<>" markers, naming
/// the rules left out for a bent push target.
std::string ruleUploadReply(const RuleUpload& upload);

} // namespace tessaro::server
