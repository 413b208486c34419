#pragma once

namespace tessaro::search {

/// The six deal sites, in the order a search starts their workers and joins
/// their status texts.
enum class SiteId { Shenmezhidemai, Baicaio, Meidebi, Manmanbuy, Zhizhizhi, Juchaozhi };

inline constexpr int SiteCount = 6;

} // namespace tessaro::search
