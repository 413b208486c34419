/*
 * Reads the two price boxes as text, either once per search or per deal through a scrape context.
 */
#include "search/SearchCriteria.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "search/PriceFilter.h"
#include "search/SiteScraper.h"

namespace tessaro::search {

PriceBounds readPriceBounds(const controls::ControlState& controls)
{
    return {controls.text(controls::LowerPriceBox), controls.text(controls::UpperPriceBox)};
}

PriceBounds readPriceBoundsForDeal(ScrapeContext& context)
{
    PriceBounds bounds;
    bounds.lower = context.controls.text(controls::LowerPriceBox);
    // The box is written through writableControls, but the local value is set separately, so the
    // result does not rely on reading the write back.
    if (bounds.lower.empty()) {
        context.writableControls.setText(controls::LowerPriceBox, "0");
        bounds.lower.push_back('0'); // (assigning "0" trips a false -Wrestrict in GCC 12)
    }
    bounds.upper = context.controls.text(controls::UpperPriceBox);
    return bounds;
}

bool passesPriceBoxesForDeal(std::string_view priceText, ScrapeContext& context)
{
    // An unticked switch returns before the boxes are read, so an empty lower box is left
    // unfilled.
    if (!context.controls.isChecked(controls::PriceSwitch))
        return true;
    const PriceBounds bounds = readPriceBoundsForDeal(context);
    return passesPriceFilter(priceText, bounds.lower, bounds.upper);
}

} // namespace tessaro::search
