/*
 * Makes a new scraper for one site, owned by the caller, with its type chosen by a switch over the
 * six site cases.
 */
#include "search/BaicaioScraper.h"
#include "search/JuchaozhiScraper.h"
#include "search/ManmanbuyScraper.h"
#include "search/MeidebiScraper.h"
#include "search/ShenmezhidemaiScraper.h"
#include "search/SiteScraper.h"
#include "search/ZhizhizhiScraper.h"

namespace tessaro::search {

std::unique_ptr<SiteScraper> makeScraper(SiteId site)
{
    switch (site) {
    case SiteId::Shenmezhidemai:
        return std::make_unique<ShenmezhidemaiScraper>();
    case SiteId::Baicaio:
        return std::make_unique<BaicaioScraper>();
    case SiteId::Meidebi:
        return std::make_unique<MeidebiScraper>();
    case SiteId::Manmanbuy:
        return std::make_unique<ManmanbuyScraper>();
    case SiteId::Zhizhizhi:
        return std::make_unique<ZhizhizhiScraper>();
    case SiteId::Juchaozhi:
        return std::make_unique<JuchaozhiScraper>();
    }
    // A value that matches no case gets nullptr, and runWorker then finishes that site's worker
    // with an empty failure text.
    return nullptr;
}

} // namespace tessaro::search
