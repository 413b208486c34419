#pragma once

#include "desktop/cards/CardLabel.h"
#include "desktop/cards/PictureBox.h"

#include <vector>

class QWidget;

namespace tessaro::desktop::cards {

/// The controls of one card as designed (display/CardTemplateControls.h),
/// under their designed names. They are built inside the card area
/// 图片框背板; places are relative to it, those of 标签复制文案 and 标签高度 to
/// 图片框子主体. The card list takes them over as its template: handlers
/// connected to a template label's signals hear the clicks on that label of
/// every card.
struct CardTemplate {
    PictureBox* 图片框子主体 = nullptr;
    PictureBox* 图片框商品主图 = nullptr;
    CardLabel* 标签商品标题 = nullptr;
    CardLabel* 标签平台 = nullptr;
    CardLabel* 标签序号 = nullptr;
    CardLabel* 标签商品价格 = nullptr;
    CardLabel* 标签商品链接1 = nullptr;
    CardLabel* 标签商品直达链接 = nullptr;
    CardLabel* 标签商品信息 = nullptr;
    CardLabel* 标签商品链接2 = nullptr;
    CardLabel* 标签商品链接3 = nullptr;
    CardLabel* 标签商品链接4 = nullptr;
    CardLabel* 标签更新时间 = nullptr;
    CardLabel* 标签复制文案 = nullptr;
    CardLabel* 标签高度 = nullptr;

    /// The picture boxes and the labels, each in the table's order: the
    /// order the card list registers them in.
    std::vector<PictureBox*> pictures;
    std::vector<CardLabel*> labels;
};

/// Builds the card's controls inside `carrier` as the table designs them,
/// and gives them their looks.
CardTemplate buildCardTemplate(QWidget& carrier);

} // namespace tessaro::desktop::cards
