#pragma once

#include "server/ProxyTrust.h"
#include "server/SettingProblem.h"
#include "server/SettingRow.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// The service's own settings, read from the [Settings] section of the same
/// Settings.ini as the program's (the program ignores these keys). Every
/// key has a default; a value that cannot be used keeps the default and is
/// reported by name (settingRows() is the one table of keys).
struct ServiceConfig {
    /// The address clients reach this service at, "scheme://host[:port]",
    /// named in the discovery reply (ServicePublicAddress). Empty: the
    /// listener's own address, with the scheme a trusted proxy forwarded.
    std::string publicAddress;

    /// Proxies whose X-Forwarded-For and X-Forwarded-Proto are believed
    /// (TrustedProxies).
    ProxyTrust trustedProxies;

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
    /// Pushes to one push target (channel and key or uid) in one hour of the
    /// clock, across every machine id and every service process on the
    /// database (MaxPushesPerTargetPerHour); a push past it is dropped.
    int maxPushesPerTargetPerHour = 30;

    // Access keys and what one key may hold.
    int maxMachinesPerKey = 20;         ///< MaxMachinesPerKey: machine ids one access key holds
    std::size_t maxWordListBytes = 512; ///< MaxWordListBytes: the word list of one uploaded rule
    /// Whether reading (discovery, the feed, link conversion, past deals,
    /// price history, the update check) needs an access key too
    /// (ReadingNeedsKey, 0 or 1). Changes always do.
    bool readingNeedsKey = false;

    /// How long an idle kept-alive connection stays open (KeepAliveSeconds);
    /// 0 closes each connection after its reply.
    int keepAliveSeconds = 5;

    // Bounds of a connection, kept before any request reaches a thread that
    // answers it.
    int headerSeconds = 5;              ///< HeaderSeconds: request line and headers, in all
    int bodySeconds = 30;               ///< BodySeconds: the whole body
    int writeSeconds = 30;              ///< WriteSeconds: a reply that makes no progress
    std::size_t maxHeaderCount = 100;   ///< MaxHeaderCount: header lines of one request
    std::size_t maxHeaderBytes = 32768; ///< MaxHeaderBytes: header lines of one request together
    int maxConnectionsPerAddress = 32;  ///< MaxConnectionsPerAddress: open at once; 0: no cap

    /// Threads that answer requests (ServiceThreads). A connection holds
    /// one only while its complete request is being answered; health and
    /// metrics are answered by threads of their own.
    int threads = 64;

    /// How long a claimed keyword is held by a scraper that stopped renewing
    /// it (LeaseSeconds): a killed process's work is taken over after this.
    int leaseSeconds = 300;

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
    /// The configuration in an INI text; each value that cannot be used is
    /// added to `problems` when given.
    static ServiceConfig parse(std::string_view iniText, std::vector<SettingProblem>* problems = nullptr);

    /// Every key this configuration reads, with its meaning and its reader.
    static const std::vector<SettingRow<ServiceConfig>>& settingRows();

    /// The index into the conversion arrays of a platform code, or -1.
    static int platformIndex(std::string_view code);
};

} // namespace tessaro::server
