/*
 * Holds the service's three function addresses for the run and makes the requests that find and
 * use them. Requests go to the embedded service's root when ServiceHost is unset and one answers,
 * and carry a header from authorization(), which trusts the configured roots plus those of the
 * last discovery. Discoveries publish a new immutable ServiceAddresses through replaceAddresses();
 * readers copy the shared pointer under the lock through snapshot(), so each getter sees the texts
 * of one discovery.
 */
#include "client/ServiceClient.h"

#include "settings/EmbeddedServiceAddress.h"
#include "client/AddressRoot.h"
#include "client/ServiceAccess.h"
#include "client/ServiceEndpoints.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::client {

namespace {

using E = ServiceEndpoints;

// The text between "<tag>" and "</tag>"; the tag "zlj" is looked up as "<zlj>…</zlj>".
std::string cutTag(std::string_view text, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    return util::textBetween(text, open, close);
}

// The service replies in UTF-8; the program works in its own text.
std::string replyText(const util::DataReply& reply)
{
    return util::utf8ToText(reply.body);
}

} // namespace

ServiceClient::ServiceClient(const settings::Settings& settings)
    : settings_(settings)
    , serviceRoot_(settings.serviceHost().root())
    , followsEmbedded_(settings::followsEmbeddedService(settings))
    , backupRoot_(settings.backupHost().root())
    , backupUploadRoot_(settings.backupHost().withPort(settings.backupUploadPort()).root())
    , addresses_(std::make_shared<const ServiceAddresses>())
{
}

ServiceAddresses ServiceClient::fallbackAddresses(FallbackSet set) const
{
    // In set 2 only the monitor upload goes to BackupUploadPort; the other two use BackupHost as
    // it stands.
    if (set == FallbackSet::BackupHost)
        return {backupRoot_ + std::string(E::backupDealData), backupRoot_ + std::string(E::backupLinkConversion),
                backupUploadRoot_ + std::string(E::backupMonitorUpload)};
    return {serviceRoot_ + std::string(E::dealDataFallback), serviceRoot_ + std::string(E::linkConversionFallback),
            serviceRoot_ + std::string(E::monitorUploadFallback)};
}

void ServiceClient::discoverService(FallbackSet fallback, std::stop_token stop)
{
    // serviceRoot() may block while an embedded service starts.
    const std::string address = serviceRoot(stop) + std::string(E::discovery);
    util::DataOptions options;
    options.extraHeaders = authorization(address);
    const util::DataReply reply = util::fetchData(address, options, stop);
    const std::string text = replyText(reply);
    ServiceAddresses found;
    found.dealDataAddress = cutTag(text, E::dealDataTag);
    // A failed request yields no deal data address either, so both cases end in the fallback set;
    // the other two tags may come back empty.
    if (found.dealDataAddress.empty()) {
        replaceAddresses(fallbackAddresses(fallback));
        return;
    }
    found.linkConversionAddress = cutTag(text, E::linkConversionTag);
    found.monitorUploadAddress = cutTag(text, E::monitorUploadTag);
    replaceAddresses(std::move(found));
}

std::string ServiceClient::convertLink(std::string_view query, std::stop_token stop)
{
    std::string address = linkConversionAddress();
    // If discovery named deal data but no link conversion address, this stays empty and no request
    // is sent.
    if (address.empty()) {
        discoverService(FallbackSet::MainHost, stop);
        address = linkConversionAddress();
    }
    if (address.empty())
        return {};
    util::DataOptions options;
    options.extraHeaders = authorization(address);
    const util::DataReply reply = util::fetchData(address + "?" + std::string(query), options, stop);
    return replyText(reply);
}

std::string ServiceClient::serviceRoot(std::stop_token stop) const
{
    // ServiceHost's root is used whenever no embedded root comes back.
    if (followsEmbedded_) {
        if (std::string embedded = settings::awaitEmbeddedService(stop); !embedded.empty())
            return embedded;
    }
    return serviceRoot_;
}

bool ServiceClient::usesEmbeddedService() const
{
    // Does not wait, unlike serviceRoot().
    return followsEmbedded_ && !settings::embeddedServiceRoot().empty();
}

bool ServiceClient::shareLocalRules(std::string_view ruleText, std::stop_token stop)
{
    if (!followsEmbedded_)
        return false;
    const std::string root = settings::awaitEmbeddedService(stop);
    if (root.empty())
        return false;
    util::DataOptions options;
    options.methodCode = util::Post;
    // LocalRulesId keeps these rules apart from uploads stored under a machine id.
    options.bodyText = "id=" + std::string(LocalRulesId) + "&jknr=" + util::urlEncode(ruleText, true, true);
    options.extraHeaders = authorization(root);
    const util::DataReply reply = util::fetchData(root + std::string(E::monitorUploadFallback), options, stop);
    // Confirmation is any "<>" in the reply text.
    return replyText(reply).find("<>") != std::string::npos;
}

std::string ServiceClient::authorization(std::string_view url) const
{
    std::vector<std::string> roots = configuredServiceRoots(settings_);
    const ServiceAddresses found = addresses();
    // Roots of discovered addresses join the configured ones, so a host that a discovery names
    // gets the key too; empty addresses add nothing.
    for (const std::string* address :
         {&found.dealDataAddress, &found.linkConversionAddress, &found.monitorUploadAddress}) {
        if (std::string root = addressRoot(*address); !root.empty())
            roots.push_back(std::move(root));
    }
    return serviceAuthorization(settings_, url, roots);
}

ServiceAddresses ServiceClient::addresses() const
{
    return *snapshot();
}

std::shared_ptr<const ServiceAddresses> ServiceClient::snapshot() const
{
    std::lock_guard guard(lock_);
    return addresses_;
}

void ServiceClient::replaceAddresses(ServiceAddresses next)
{
    // The allocation happens before locking, so the lock covers only the swap.
    auto fresh = std::make_shared<const ServiceAddresses>(std::move(next));
    std::lock_guard guard(lock_);
    addresses_.swap(fresh);
    // The old snapshot is released after the lock, by `fresh` going out of scope.
}

} // namespace tessaro::client
