#pragma once

#include "client/PriceHistory.h"

#include <QDialog>

#include <string>

class QChart;

namespace tessaro::desktop {

/// The window's "价格走势": an item's prices over time as the service saw
/// them, one line per deal site, the lowest point marked and named.
class PriceChartDialog final : public QDialog {
    Q_OBJECT

public:
    /// `history` must hold at least one point; `title` is the deal's title.
    PriceChartDialog(const client::PriceHistory& history, const std::string& title, QWidget* parent);

    QChart* chart() const { return chart_; }

    /// The caption of the lowest point: "最低 ¥PRICE（M月D日，SITE）".
    static QString lowestCaption(const client::PricePoint& lowest);

private:
    QChart* chart_ = nullptr;
};

} // namespace tessaro::desktop
