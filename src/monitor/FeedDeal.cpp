/*
 * Derives display and matching text from a feed deal's raw members: its platform class and its
 * update time.
 */
#include "monitor/FeedDeal.h"

#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::monitor {

std::string_view classifyShopText(std::string_view shopText)
{
    const auto holds = [shopText](std::string_view part) { return shopText.find(part) != std::string_view::npos; };
    if (holds("宝"))
        return "淘宝";
    // Tested before "猫" so that a supermarket shop gets its own class instead of plain "淘宝".
    if (holds("天猫超市"))
        return "淘宝|天猫超市";
    if (holds("猫"))
        return "淘宝";
    if (holds("京"))
        return "京东";
    if (holds("拼多多"))
        return "拼多多";
    return "其它";
}

std::string feedTimeText(std::string_view updateText)
{
    std::string text(updateText);
    std::replace(text.begin(), text.end(), '+', ' ');
    return std::string(util::trim(text, util::SpaceAndIdeographic));
}

} // namespace tessaro::monitor
