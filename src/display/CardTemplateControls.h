#pragma once

#include "controls/DesignedControl.h"

#include <vector>

namespace tessaro::display {

// The designed name of every control of the card template, in the table's
// order. Code finds a control by these names only.
/// The card's body, hidden in the template.
inline constexpr char CardBody[] = "图片框子主体";
inline constexpr char CardPicture[] = "图片框商品主图";
inline constexpr char CardTitleLabel[] = "标签商品标题";
inline constexpr char CardPlatformLabel[] = "标签平台";
inline constexpr char CardNumberLabel[] = "标签序号";
inline constexpr char CardPriceLabel[] = "标签商品价格";
inline constexpr char CouponLinkLabel1[] = "标签商品链接1";
inline constexpr char DirectLinkLabel[] = "标签商品直达链接";
inline constexpr char CardInfoLabel[] = "标签商品信息";
inline constexpr char CouponLinkLabel2[] = "标签商品链接2";
inline constexpr char CouponLinkLabel3[] = "标签商品链接3";
inline constexpr char CouponLinkLabel4[] = "标签商品链接4";
inline constexpr char UpdateTimeLabel[] = "标签更新时间";
/// Lies in the card's body, as does CardHeightLabel.
inline constexpr char CopyTextLabel[] = "标签复制文案";
inline constexpr char CardHeightLabel[] = "标签高度";

/// The controls of one card as designed, in the order the card list
/// registers them: 图片框子主体 (hidden, the card's body) and 图片框商品主图,
/// then the labels. They lie in the main window's card area 图片框背板;
/// 标签复制文案 and 标签高度 lie in 图片框子主体. The card list takes them
/// over as its template.
const std::vector<controls::DesignedControl>& cardTemplateControls();

/// Every control of the main window: its own (controls::mainWindowControls())
/// with the card template's right after the card area's own children. Both
/// front ends hold exactly these.
const std::vector<controls::DesignedControl>& mainWindowWithCardTemplate();

} // namespace tessaro::display
