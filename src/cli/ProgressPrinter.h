#pragma once

#include "controls/UiDispatcher.h"

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The progress lines of a headless command: one per status text, one per
/// card handed over and one per notice. Each line is written whole, whatever
/// thread reports it, and without the control characters outside text may
/// hold.
class ProgressPrinter {
public:
    /// `out` must outlive the printer.
    explicit ProgressPrinter(std::ostream& out);

    /// "status: 白菜哦搜索完毕  "
    void status(const std::string& text);
    /// "card 3 at row 0: 标题 | ¥89.9 | 京东 白菜哦", numbered in arrival order.
    void card(const controls::DealCard& card);
    /// "tessaro-cli monitor: the deal feed could not be read …": `prefix`
    /// as it is, then `text`.
    void notice(std::string_view prefix, const std::string& text);

private:
    std::mutex mutex_;
    std::ostream& out_;
    int cards_ = 0;
};

} // namespace tessaro::cli
