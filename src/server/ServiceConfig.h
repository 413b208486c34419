#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The service's own settings, read from the [Settings] section of the same
/// Settings.ini as the program's (the program ignores these keys). Every
/// key has a default; a value that is no usable number keeps the default.
struct ServiceConfig {
    /// The address clients reach this service at, "scheme://host[:port]",
    /// named in the discovery reply (ServicePublicAddress). Empty: "http://"
    /// and the Host the request was sent to.
    std::string publicAddress;

    /// Link conversion by platform code ("1" 淘宝 and 天猫, "2" 京东, "3"
    /// others): a template whose "{url}" is replaced by the percent-encoded
    /// link (ConversionTemplateTaobao, …Jd, …Other); empty answers with the
    /// link itself. The shop password (ConversionPasswordTaobao, …Jd,
    /// …Other) is answered only when set, "{url}" replaced the same way.
    std::array<std::string, 3> conversionTemplates;
    std::array<std::string, 3> conversionPasswords;

    // Bounds of what one client may send.
    std::size_t maxBodyBytes = 1 << 20;  ///< MaxBodyBytes
    std::size_t maxFieldBytes = 8192;    ///< MaxFieldBytes: one query value, one machine id
    std::size_t maxRuleLineBytes = 4096; ///< MaxRuleLineBytes
    int maxRulesPerMachine = 200;        ///< MaxRulesPerMachine
    int requestsPerMinute = 600;         ///< RequestsPerMinute per client address; 0: no limit

    /// How long an idle kept-alive connection stays open (KeepAliveSeconds).
    /// A stop waits for idle connections up to this long.
    int keepAliveSeconds = 5;

    /// Threads that answer requests (ServiceThreads); each kept-alive
    /// connection holds one while it is open.
    int threads = 64;

    // Growth. Days a record is kept (RetainDealsDays, RetainPushesDays,
    // RetainPricesDays, RetainFeedbackDays; 0 keeps it for ever), deleted by
    // the service itself in small batches; feedback kept per client address
    // a day (MaxFeedbackPerClientPerDay) and in all (MaxFeedbackMessages; 0:
    // no bound); words the scrape queue holds (MaxQueuedWords; 0: no bound).
    int retainDealsDays = 90;
    int retainPushesDays = 90;
    int retainPricesDays = 400;
    int retainFeedbackDays = 365;
    int maxFeedbackPerClientPerDay = 20;
    int maxFeedbackMessages = 10000;
    int maxQueuedWords = 1000;

    /// The configuration in the file at `path`; a missing file gives the defaults.
    static ServiceConfig loadFile(const std::filesystem::path& path);
    /// The configuration in an INI text.
    static ServiceConfig parse(std::string_view iniText);

    /// The index into the conversion arrays of a platform code, or -1.
    static int platformIndex(std::string_view code);
};

} // namespace tessaro::server
