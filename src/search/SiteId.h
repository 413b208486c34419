#pragma once

#include "controls/MainWindowControls.h"

#include <array>
#include <optional>
#include <string_view>

namespace tessaro::search {

/// The six deal sites, in the order a search starts their workers and joins
/// their status texts.
enum class SiteId { Shenmezhidemai, Baicaio, Meidebi, Manmanbuy, Zhizhizhi, Juchaozhi };

inline constexpr int SiteCount = 6;

/// What the program knows of one deal site by its identity alone.
struct SiteInfo {
    SiteId id;
    std::string_view name;           ///< the site's Chinese name, 什么值得买 …
    std::string_view checkBoxName;   ///< the designed name of its check box
    std::string_view platformSuffix; ///< appended to a deal's platformText; the row's only record of its site
    std::string_view enumName;       ///< the identity as ASCII text, Shenmezhidemai …
};

/// The six sites in SiteId order.
inline constexpr std::array<SiteInfo, SiteCount> siteTable{{
    {SiteId::Shenmezhidemai, "什么值得买", controls::ShenmezhidemaiBox, " 什么值得买 ", "Shenmezhidemai"},
    {SiteId::Baicaio, "白菜哦", controls::BaicaioBox, " 白菜哦", "Baicaio"},
    {SiteId::Meidebi, "没得比", controls::MeidebiBox, " 没得比", "Meidebi"},
    {SiteId::Manmanbuy, "慢慢买", controls::ManmanbuyBox, " 慢慢买", "Manmanbuy"},
    {SiteId::Zhizhizhi, "值值值", controls::ZhizhizhiBox, " 值值值", "Zhizhizhi"},
    {SiteId::Juchaozhi, "聚超值", controls::JuchaozhiBox, " 聚超值", "Juchaozhi"},
}};

/// The table entry of `site`.
const SiteInfo& siteInfo(SiteId site);

/// The site whose Chinese name is exactly `name`.
std::optional<SiteId> siteByName(std::string_view name);

/// The site whose enum name is `enumName`, ignoring ASCII case
/// ("Shenmezhidemai", "shenmezhidemai").
std::optional<SiteId> siteByEnumName(std::string_view enumName);

/// The site named by either its Chinese name or its enum name.
std::optional<SiteId> parseSiteId(std::string_view text);

} // namespace tessaro::search
