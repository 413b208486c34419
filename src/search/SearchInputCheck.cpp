/*
 * Checks the main window's search criteria in a fixed order and returns the first problem as the
 * message text. An empty string means no check failed.
 */
#include "search/SearchInputCheck.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "search/PriceFilter.h"
#include "search/SearchCriteria.h"
#include "search/SiteId.h"
#include "util/text/TextCutting.h"

namespace tessaro::search {

std::string searchInputProblem(const controls::ControlState& controls)
{
    if (util::removeBlanks(controls.text(controls::KeywordBox)).empty())
        return "请先输入想要搜索的关键词";

    // One ticked site box is enough; once anySite is true, the || skips the remaining isChecked
    // calls.
    bool anySite = false;
    for (const SiteInfo& info : siteTable)
        anySite = anySite || controls.isChecked(info.checkBoxName);
    if (!anySite)
        return "请至少选择一个搜索目标";

    // Price bounds are checked only while the price switch is ticked, so text left in the boxes of
    // an unused filter never blocks a search.
    if (controls.isChecked(controls::PriceSwitch)) {
        const PriceBounds bounds = readPriceBounds(controls);
        if (!bounds.lower.empty() && !isPriceBound(bounds.lower))
            return "最低价格“" + bounds.lower + "”不是数字，请重新输入";
        if (!bounds.upper.empty() && !isPriceBound(bounds.upper))
            return "最高价格“" + bounds.upper + "”不是数字，请重新输入";
        // Compared only when both bounds are given, and both have passed the number check above.
        // For example, 50 and 20 is refused, while 20 with an empty upper bound passes.
        if (!bounds.lower.empty() && !bounds.upper.empty()
            && numberFromText(bounds.lower) > numberFromText(bounds.upper))
            return "最低价格高于最高价格，请重新输入";
    }
    return {};
}

} // namespace tessaro::search
