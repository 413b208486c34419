#include "search/SearchCriteria.h"

#include "app/ControlState.h"
#include "app/MainWindowControls.h"
#include "search/PriceFilter.h"
#include "search/SiteScraper.h"

namespace tessaro::search {

PriceBounds readPriceBounds(const app::ControlState& controls)
{
    return {controls.text(app::LowerPriceBox), controls.text(app::UpperPriceBox)};
}

PriceBounds readPriceBoundsForDeal(ScrapeContext& context)
{
    PriceBounds bounds;
    bounds.lower = context.controls.text(app::LowerPriceBox);
    if (bounds.lower.empty()) {
        context.writableControls.setText(app::LowerPriceBox, "0");
        bounds.lower.push_back('0'); // (assigning "0" trips a false -Wrestrict in GCC 12)
    }
    bounds.upper = context.controls.text(app::UpperPriceBox);
    return bounds;
}

bool passesPriceBoxesForDeal(std::string_view priceText, ScrapeContext& context)
{
    if (!context.controls.isChecked(app::PriceSwitch))
        return true;
    const PriceBounds bounds = readPriceBoundsForDeal(context);
    return passesPriceFilter(priceText, bounds.lower, bounds.upper);
}

} // namespace tessaro::search
