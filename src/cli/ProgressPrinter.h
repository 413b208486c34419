#pragma once

#include "app/UiDispatcher.h"

#include <mutex>
#include <ostream>
#include <string>

namespace tessaro::cli {

/// The progress lines of a headless search: one per status text and one per
/// card handed over. Each line is written whole, whatever thread reports it.
class ProgressPrinter {
public:
    /// `out` must outlive the printer.
    explicit ProgressPrinter(std::ostream& out);

    /// "status: 白菜哦搜索完毕  "
    void status(const std::string& text);
    /// "card 3 at row 0: 标题 | ¥89.9 | 京东 白菜哦", numbered in arrival order.
    void card(const app::DealCard& card);

private:
    std::mutex mutex_;
    std::ostream& out_;
    int cards_ = 0;
};

} // namespace tessaro::cli
