#pragma once

// Test doubles for the 慢慢买 and 聚超值 scraper tests: the window's controls
// with a log of what a scraper read and wrote, a sink that records the deals
// handed over, a gate that holds a loopback reply until the test lets it go,
// and generators for hostile pages.

#include "app/HeadlessControlState.h"
#include "search/SiteScraper.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search::kit {

// The main window's controls in memory. Every text read, tick read and text
// write is logged in order ("编辑框价格1", "选择框京东", "编辑框价格1=0"), so a
// test sees which filter looked at which box, and when.
class RecordingControls final : public app::ControlState {
public:
    std::vector<std::string> log() const
    {
        std::lock_guard guard(mutex_);
        return log_;
    }
    void clearLog()
    {
        std::lock_guard guard(mutex_);
        log_.clear();
    }
    // Sets up a state without logging it.
    app::HeadlessControlState& quiet() { return state_; }

    std::vector<std::string> controlNames() const override { return state_.controlNames(); }
    bool hasControl(std::string_view name) const override { return state_.hasControl(name); }
    std::string text(std::string_view name) const override
    {
        note(std::string(name));
        return state_.text(name);
    }
    void setText(std::string_view name, std::string_view text) override
    {
        note(std::string(name) + "=" + std::string(text));
        state_.setText(name, text);
    }
    bool isChecked(std::string_view name) const override
    {
        note(std::string(name));
        return state_.isChecked(name);
    }
    void setChecked(std::string_view name, bool checked) override
    {
        note(std::string(name) + (checked ? "=1" : "=0"));
        state_.setChecked(name, checked);
    }
    int selection(std::string_view name) const override { return state_.selection(name); }
    void setSelection(std::string_view name, int index) override { state_.setSelection(name, index); }
    std::vector<app::ReportRow> rows(std::string_view name) const override { return state_.rows(name); }
    void appendRow(std::string_view name, const app::ReportRow& row) override { state_.appendRow(name, row); }
    void clearRows(std::string_view name) override { state_.clearRows(name); }
    bool isVisible(std::string_view name) const override { return state_.isVisible(name); }
    void setVisible(std::string_view name, bool visible) override { state_.setVisible(name, visible); }
    bool isEnabled(std::string_view name) const override { return state_.isEnabled(name); }
    void setEnabled(std::string_view name, bool enabled) override { state_.setEnabled(name, enabled); }
    int left(std::string_view name) const override { return state_.left(name); }
    void setLeft(std::string_view name, int x) override { state_.setLeft(name, x); }

private:
    void note(std::string entry) const
    {
        std::lock_guard guard(mutex_);
        log_.push_back(std::move(entry));
    }

    app::HeadlessControlState state_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> log_;
};

// The search criteria of a test: the keyword, every platform ticked or as
// given, the price switch and both bounds.
struct Criteria {
    std::string keyword = "奶粉";
    bool taobao = true, jd = true, pinduoduo = true, tmallSupermarket = true, other = true;
    bool filterPrice = false;
    std::string lower = "0";
    std::string upper;
};

inline void applyCriteria(RecordingControls& controls, const Criteria& criteria)
{
    app::HeadlessControlState& state = controls.quiet();
    state.setText("编辑框搜索词", criteria.keyword);
    state.setChecked("选择框淘宝", criteria.taobao);
    state.setChecked("选择框京东", criteria.jd);
    state.setChecked("选择框拼多多", criteria.pinduoduo);
    state.setChecked("选择框天猫超市", criteria.tmallSupermarket);
    state.setChecked("选择框其它", criteria.other);
    state.setChecked("选择框筛选价格", criteria.filterPrice);
    state.setText("编辑框价格1", criteria.lower);
    state.setText("编辑框价格2", criteria.upper);
}

// One hand-over as the controller received it, completeUnderLock already run.
struct HandedOver {
    DealItem deal;
    bool descriptionOnCardOnly = false;
};

// Records every hand-over. `afterHandOver` (optional) runs on the worker's
// thread with the number of deals so far; its false answer stops the worker,
// as the controller's does when the search was stopped.
class RecordingSink final : public DealSink {
public:
    std::function<bool(std::size_t)> afterHandOver;

    bool handOver(DealHandOver&& handOver) override
    {
        if (handOver.completeUnderLock)
            handOver.completeUnderLock(handOver.deal);
        std::size_t count = 0;
        {
            std::lock_guard guard(mutex_);
            deals_.push_back({std::move(handOver.deal), handOver.descriptionOnCardOnly});
            count = deals_.size();
        }
        return afterHandOver ? afterHandOver(count) : true;
    }

    std::vector<HandedOver> deals() const
    {
        std::lock_guard guard(mutex_);
        return deals_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<HandedOver> deals_;
};

// Holds a server reply until the test opens the gate. A reply held for the
// whole limit marks the gate as timed out: the client never gave up on it.
class Gate {
public:
    void hold(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, limit, [this] { return open_; }))
            timedOut_ = true;
    }
    bool waitUntilHeld(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return entered_; });
    }
    void open()
    {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool timedOut() const
    {
        std::lock_guard guard(mutex_);
        return timedOut_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    bool timedOut_ = false;
};

// `size` bytes of noise, the same for the same seed.
inline std::string randomBytes(std::size_t size, unsigned seed = 20230512)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(generator));
    return bytes;
}

// A page whose result region is `entry` repeated `count` times: `page` up to
// the end of its region start, the entries, then the rest of `page` from its
// region end on.
inline std::string hugePage(std::string_view page, std::string_view regionStart, std::string_view regionEnd,
                            std::string_view entry, std::size_t count)
{
    const std::size_t head = page.find(regionStart) + regionStart.size();
    const std::size_t tail = page.find(regionEnd);
    std::string huge(page.substr(0, head));
    huge.reserve(head + count * entry.size() + (page.size() - tail));
    for (std::size_t i = 0; i < count; ++i)
        huge.append(entry);
    huge.append(page.substr(tail));
    return huge;
}

} // namespace tessaro::search::kit
