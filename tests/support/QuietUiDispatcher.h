#pragma once

// A UI dispatcher that does nothing of its own: a card is only acknowledged,
// a box answered OK, an input box cancelled, work run at once, and no alert, loader, address or
// clipboard text goes anywhere. Test fakes derive from it and override only
// the jobs they watch.

#include "controls/UiDispatcher.h"

namespace tessaro::test {

class QuietUiDispatcher : public controls::UiDispatcher {
public:
    void addDealCard(controls::DealCardSlot& slot, std::uint64_t) override { slot.acknowledge(); }
    void clearCards() override {}
    void openAlertPopup(const std::string&, const std::string&) override {}
    void loadProbe(std::function<void()>) override {}
    controls::MessageBoxAnswer messageBox(std::string_view, std::string_view, controls::MessageBoxButtons) override
    {
        return controls::MessageBoxAnswer::Ok;
    }
    std::optional<std::string> inputBox(std::string_view) override { return std::nullopt; }
    void runWhileHandlingEvents(const std::function<void()>& work) override { work(); }
    void openAddress(const std::string&) override {}
    void setClipboardText(const std::string&) override {}
    std::string clipboardText() const override { return {}; }
};

} // namespace tessaro::test
