#pragma once

#include "cli/ArgumentReader.h"
#include "search/ShopPlatform.h"
#include "search/SiteId.h"

#include <string>
#include <vector>

namespace tessaro::cli {

// Deal sites and shop platforms as the command line names them: by the
// Chinese name or the ASCII name in any case, for every command alike.

/// "什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio), …", for messages and help.
std::string acceptedSiteNames();
/// "淘宝 (Taobao), 京东 (Jd), …".
std::string acceptedPlatformNames();

/// The handler of a repeatable --site: appends the named site to `sites`,
/// or refuses the name with the accepted ones. `sites` must outlive it.
ValueHandler appendSite(std::vector<search::SiteId>& sites);
/// The handler of a repeatable --platform, as appendSite.
ValueHandler appendPlatform(std::vector<search::ShopPlatform>& platforms);

} // namespace tessaro::cli
