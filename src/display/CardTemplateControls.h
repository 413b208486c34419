#pragma once

#include "app/DesignedControl.h"

#include <string_view>
#include <vector>

namespace tessaro::display {

// The designed name of every control of the card template, in the table's
// order. Code finds a control by these names only.
/// The card's body, hidden in the template.
inline constexpr std::string_view CardBody = "图片框子主体";
inline constexpr std::string_view CardPicture = "图片框商品主图";
inline constexpr std::string_view CardTitleLabel = "标签商品标题";
inline constexpr std::string_view CardPlatformLabel = "标签平台";
inline constexpr std::string_view CardNumberLabel = "标签序号";
inline constexpr std::string_view CardPriceLabel = "标签商品价格";
inline constexpr std::string_view CouponLinkLabel1 = "标签商品链接1";
inline constexpr std::string_view DirectLinkLabel = "标签商品直达链接";
inline constexpr std::string_view CardInfoLabel = "标签商品信息";
inline constexpr std::string_view CouponLinkLabel2 = "标签商品链接2";
inline constexpr std::string_view CouponLinkLabel3 = "标签商品链接3";
inline constexpr std::string_view CouponLinkLabel4 = "标签商品链接4";
inline constexpr std::string_view UpdateTimeLabel = "标签更新时间";
/// Lies in the card's body, as does CardHeightLabel.
inline constexpr std::string_view CopyTextLabel = "标签复制文案";
inline constexpr std::string_view CardHeightLabel = "标签高度";

/// The controls of one card as designed, in the order the card list
/// registers them: 图片框子主体 (hidden, the card's body) and 图片框商品主图,
/// then the labels. They lie in the main window's card area 图片框背板;
/// 标签复制文案 and 标签高度 lie in 图片框子主体. The card list takes them
/// over as its template.
const std::vector<app::DesignedControl>& cardTemplateControls();

/// Every control of the main window: its own (app::mainWindowControls())
/// with the card template's right after the card area's own children. Both
/// front ends hold exactly these.
const std::vector<app::DesignedControl>& mainWindowWithCardTemplate();

} // namespace tessaro::display
