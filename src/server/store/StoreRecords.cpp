#include "server/store/StoreRecords.h"

#include "search/PriceText.h"
#include "client/ItemIdentity.h"
#include "util/text/Charset.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro::server {

std::string dealKey(const monitor::FeedDeal& deal)
{
    return deal.directLink.empty() ? deal.dealLink : deal.directLink;
}

std::optional<DealPrice> dealPrice(const monitor::FeedDeal& deal)
{
    const std::string key = dealKey(deal);
    if (key.empty())
        return std::nullopt;
    const std::optional<double> price = search::readPriceText(deal.priceText);
    if (!price || !std::isfinite(*price) || *price <= 0)
        return std::nullopt;
    return DealPrice{client::itemKey(key), *price};
}

std::string storableText(std::string_view text)
{
    std::string clean = util::sanitizeUtf8(text);
    std::erase(clean, '\0');
    return clean;
}

std::string StoredRule::line() const
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += monitor::MonitorLineSeparator;
        text += cells[i];
    }
    return text;
}

namespace {

// The SHA-256 digest of `text`, its first `bytes` bytes in hexadecimal.
std::string hexDigest(std::string_view text, unsigned int bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char Hex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(std::min(length, bytes) * 2);
    for (unsigned int i = 0; i < std::min(length, bytes); ++i) {
        hex += Hex[digest[i] >> 4];
        hex += Hex[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace

std::string StoredRule::pushKey() const
{
    // A line holds no line break and a machine id none either, so the
    // newline separates the two parts without ambiguity.
    return hexDigest(machineId + "\n" + line(), EVP_MAX_MD_SIZE);
}

std::string wordKey(std::string_view keyword)
{
    return hexDigest(keyword, 16);
}

} // namespace tessaro::server
