#pragma once

#include "app/DesignedControl.h"

#include <vector>

namespace tessaro::display {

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
