/*
 * Decodes HTML character references in a deal's text and link fields, including all four coupon
 * links and texts.
 */
#include "search/DealReferences.h"

#include "util/text/CharacterReferences.h"

namespace tessaro::search {

namespace {

void decodeInPlace(std::string& field)
{
    // A field without '&' cannot hold a reference, so it is left untouched and not rebuilt.
    if (field.find('&') != std::string::npos)
        field = util::decodeCharacterReferences(field);
}

} // namespace

void decodeDealReferences(DealItem& deal)
{
    for (std::string* field : {&deal.title, &deal.description, &deal.priceText, &deal.platformText, &deal.dealLink,
                               &deal.directLink, &deal.pictureUrl})
        decodeInPlace(*field);
    for (std::string& url : deal.couponUrl)
        decodeInPlace(url);
    for (std::string& text : deal.couponText)
        decodeInPlace(text);
}

} // namespace tessaro::search
