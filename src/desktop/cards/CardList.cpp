/*
 * Shows a long list of cards with a fixed pool of cloned controls. Each card is only a record
 * (CardRecords) copied from the template controls, and refresh binds the pool's cells to the cards
 * around the scroll position, moving the carrier inside a viewport frame that clips it. Set-up
 * runs in order: 创建_列表载体, then the 创建表项_添加... calls, then 创建_表项, which fixes the geometry and
 * builds the frame. Cards can be inserted and scrolled only after that. Edits go to the records
 * and, for a bound card, to its cell; readBackBound copies the cells back before cells change
 * cards.
 */
#include "desktop/cards/CardList.h"

#include "desktop/cards/ControlStyle.h"
#include "desktop/cards/EventHook.h"
#include "desktop/cards/PictureBox.h"
#include "desktop/cards/WidgetCloner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tessaro::desktop::cards {

namespace {

// Operation names as the diagnostics give them.
constexpr std::string_view OpCreateCarrier = "创建_列表载体";
constexpr std::string_view OpAddPictures = "创建表项_添加图片框";
constexpr std::string_view OpAddLabels = "创建表项_添加标签";
constexpr std::string_view OpFinishTemplate = "创建_表项";
constexpr std::string_view OpInsert = "插入_表项";
constexpr std::string_view OpDeleteAll = "删除_表项_全部";
constexpr std::string_view OpScroll = "列表_滚动";
constexpr std::string_view OpFollow = "列表_跟随滚动条";
constexpr std::string_view OpScrollToEnd = "列表_滚动到尾部";
constexpr std::string_view OpCardNumber = "获取_标签表项序号";
constexpr std::string_view OpSetCaption = "修改_标签标题";
constexpr std::string_view OpSetVisible = "修改_标签可视";
constexpr std::string_view OpSetPicture = "修改_图片框图片";

// The largest maximum the scroll bar takes; beyond it the bar works on a
// 0 … 32767 scale of the content.
constexpr int ScrollBarLimit = 32767;
// The animation waits 1000 / 25 = 40 ms between steps.
constexpr int AnimationStepsPerSecond = 25;
// Rows kept bound above and below the view. poolRows adds this count twice to the rows that fit in
// the viewport.
constexpr int BufferRows = 2;
// Following the scroll bar pauses after each move, so a drag re-binds the
// cards at a bounded rate instead of at every mouse move; the moves during a
// pause merge into one at its end.
constexpr std::chrono::milliseconds FollowPause{50};

// Handles the events already waiting and returns. It runs between inserts and animation steps so
// the window keeps answering.
void letPendingEventsRun()
{
    QCoreApplication::processEvents();
}

// Waits while still handling events, by running a nested loop that a single-shot timer ends.
void waitProcessingEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Moves a control to another parent at `place`; setParent hides a control,
// so its own visibility is given back.
void reparent(QWidget& control, QWidget* parent, QPoint place)
{
    const bool hidden = control.isHidden();
    control.setParent(parent);
    control.move(place);
    if (!hidden)
        control.show();
}

// A linear search by control pointer, -1 for a control that is not a template. The index is also
// the control's position in every card's records and in every pool cell.
template <typename Template>
int indexOfControl(const std::vector<Template>& templates, const QObject* control)
{
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (templates[i].control == control)
            return static_cast<int>(i);
    }
    return -1;
}

// bindCell sets tags on every refresh, so setControlTag runs only when the cell's tag actually
// changes.
void setTag(CellControl& cell, int tag)
{
    if (cell.tag == tag)
        return;
    setControlTag(*cell.clone, QString::number(tag));
    cell.tag = tag;
}

void hideControl(const CellControl& cell)
{
    if (!cell.clone->isHidden())
        cell.clone->hide();
}

} // namespace

// The follow pause is a single-shot timer. A bar move that arrives while it runs only sets
// followPending_, and the timeout then replays 列表_跟随滚动条 once, with the bar's position at that
// moment.
CardList::CardList() : followPause_(std::make_unique<QTimer>())
{
    followPause_->setSingleShot(true);
    followPause_->setInterval(FollowPause);
    QObject::connect(followPause_.get(), &QTimer::timeout, followPause_.get(), [this] {
        if (!followPending_)
            return;
        followPending_ = false;
        列表_跟随滚动条();
    });
}

CardList::~CardList() = default;

// ---- set-up ---------------------------------------------------------------

bool CardList::创建_列表载体(QWidget* carrier)
{
    // A second carrier is refused, and the first one stays.
    if (carrier_) {
        log_.report("已经创建过列表载体，请勿重复添加", OpCreateCarrier, carrier);
        return false;
    }
    if (!carrier)
        return false;
    carrier_ = carrier;
    // The carrier's height now is taken as the viewport height, and the content starts exactly as
    // tall as the viewport.
    viewportHeight_ = carrier->height();
    contentHeight_ = viewportHeight_;
    // One hook serves the carrier and, later, the scroll bar. onWheel tells them apart by the
    // watched object.
    wheelHook_ =
        std::make_unique<EventHook>([this](QObject* watched, QEvent* event) { return onWheel(watched, event); });
    carrier->installEventFilter(wheelHook_.get());
    return true;
}

bool CardList::checkCarrier(std::string_view operation)
{
    if (carrier_)
        return true;
    log_.report("当前未创建列表载体，请使用 创建_列表载体 方法进行创建", operation);
    return false;
}

bool CardList::isTemplate(const QWidget* control) const
{
    return indexOfControl(pictures_, control) >= 0 || indexOfControl(labels_, control) >= 0;
}

// `refused` is set only for a control that is already a template. A duplicate therefore makes the
// add call return false, while a null control or one holding the carrier is only skipped.
bool CardList::checkRegistrable(QWidget* control, std::string_view operation, bool& refused)
{
    if (!control)
        return false;
    if (isTemplate(control)) {
        log_.report("该组件已被添加到表项组件中，请勿重复添加", operation, control);
        refused = true;
        return false;
    }
    // A control holding the carrier cannot go inside it either.
    if (control == carrier_ || control->isAncestorOf(carrier_)) {
        log_.report("请勿将列表载体添加到表项组件中", operation, control);
        return false;
    }
    adoptIntoCarrier(*control, operation);
    return true;
}

void CardList::adoptIntoCarrier(QWidget& control, std::string_view operation)
{
    // A control already inside the carrier keeps its place. One outside is moved in, its position
    // shifted by the carrier's own position.
    if (carrier_->isAncestorOf(&control))
        return;
    reparent(control, carrier_, control.pos() - carrier_->pos());
    log_.report("已将该组件设为列表载体的子组件并调整其绝对位置", operation, &control);
}

bool CardList::registerPicture(PictureBox* control, std::string_view operation, bool& refused)
{
    if (!checkRegistrable(control, operation, refused))
        return false;
    PictureTemplate entry;
    entry.control = control;
    // The style lives on the heap: the record, and later every cell, keep a pointer to it that
    // must survive pictures_ reallocating.
    entry.style = std::make_unique<ControlStyle>(snapshotStyle(*control));
    entry.record = snapshotPicture(*control, entry.style.get());
    pictures_.push_back(std::move(entry));
    // Picture boxes may hold other template controls, so they stay shown
    // until the template is finished.
    return true;
}

bool CardList::registerLabel(QLabel* control, std::string_view operation, bool& refused)
{
    if (!checkRegistrable(control, operation, refused))
        return false;
    LabelTemplate entry;
    entry.control = control;
    entry.style = std::make_unique<ControlStyle>(snapshotStyle(*control));
    entry.record = snapshotLabel(*control, entry.style.get());
    labels_.push_back(std::move(entry));
    // The template label is hidden at once, since only its clones show cards.
    control->hide();
    return true;
}

bool CardList::创建表项_添加图片框(std::initializer_list<PictureBox*> controls)
{
    if (!checkCarrier(OpAddPictures))
        return false;
    if (finished_) {
        log_.report("已完成表项创建，无法继续添加其它组件", OpAddPictures);
        return false;
    }
    // Every control in the list is tried, even after one is refused. The result only tells whether
    // any of them was a duplicate.
    bool refused = false;
    for (PictureBox* control : controls)
        registerPicture(control, OpAddPictures, refused);
    return !refused;
}

bool CardList::创建表项_添加标签(std::initializer_list<QLabel*> controls)
{
    if (!checkCarrier(OpAddLabels))
        return false;
    if (finished_) {
        log_.report("已完成表项创建，无法继续添加其它组件", OpAddLabels);
        return false;
    }
    bool refused = false;
    for (QLabel* control : controls)
        registerLabel(control, OpAddLabels, refused);
    return !refused;
}

int CardList::templateParentOf(const QWidget& control) const
{
    // The nearest template picture box above the control; only picture boxes
    // hold other template controls.
    for (const QWidget* up = control.parentWidget(); up && up != carrier_; up = up->parentWidget()) {
        const int index = indexOfControl(pictures_, up);
        if (index >= 0)
            return index;
    }
    return -1;
}

// The card's box is the union of the top-level template rectangles. Its top-left is the margin,
// and the top margin doubles as the gap between rows. Example: templates spanning x 10…210 on a
// 700-wide carrier, perRow 4, no gap given: column = 200 + 10 = 210. Since 10 + 4·210 − 10 = 840 >
// 700, perRow_ becomes (700 − 10) / 210 = 3.
void CardList::computeGeometry(int perRow, std::optional<int> horizontalGap)
{
    bool any = false;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    auto take = [&](const QRect& rect) {
        if (!any) {
            top = rect.y();
            left = rect.x();
            bottom = rect.y() + rect.height();
            right = rect.x() + rect.width();
            any = true;
            return;
        }
        top = std::min(top, rect.y());
        left = std::min(left, rect.x());
        bottom = std::max(bottom, rect.y() + rect.height());
        right = std::max(right, rect.x() + rect.width());
    };
    for (const PictureTemplate& t : pictures_) {
        if (t.parent < 0)
            take(t.record.geometry);
    }
    for (const LabelTemplate& t : labels_) {
        if (t.parent < 0)
            take(t.record.geometry);
    }
    topMargin_ = top;
    leftMargin_ = left;
    itemHeight_ = bottom - top;
    itemWidth_ = right - left;

    verticalGap_ = topMargin_;
    horizontalGap_ = horizontalGap.value_or(leftMargin_);
    int count = perRow;
    const int carrierWidth = carrier_->width();
    const int column = itemWidth_ + horizontalGap_;
    if (leftMargin_ + count * column - horizontalGap_ > carrierWidth)
        count = column > 0 ? (carrierWidth - leftMargin_) / column : 1;
    // Even a card wider than the carrier gets one column.
    perRow_ = std::max(count, 1);
    bufferHeight_ = pitch() * BufferRows;
}

// The frame is a clone of the carrier in the carrier's old parent, and the carrier becomes its
// child at 0,0. From then on the frame shows a window onto the carrier, which refresh moves up and
// down.
void CardList::makeViewportFrame()
{
    QWidget* outer = carrier_->parentWidget();
    const ControlStyle style = snapshotStyle(*carrier_);
    frame_ = cloneControl(*carrier_, outer, style);
    // Its own name, so a search for the carrier by name still finds the carrier.
    frame_->setObjectName(carrier_->objectName() + QStringLiteral("视口"));
    // The frame takes the carrier's place in the stacking order: controls laid
    // over the card area (the loading picture) stay over it.
    frame_->stackUnder(carrier_);
    reparent(*carrier_, frame_, QPoint(0, 0));
    frame_->show();
}

void CardList::创建_表项(int perRow, std::optional<int> horizontalGap, QScrollBar* scrollBar, QLabel* serialLabel,
                         std::string_view serialPrefix, std::string_view serialSuffix)
{
    if (!checkCarrier(OpFinishTemplate))
        return;
    if (finished_) {
        log_.report("已完成表项创建，无法再次使用 创建_表项 方法", OpFinishTemplate);
        return;
    }
    if (pictures_.empty() && labels_.empty()) {
        log_.report("当前未创建任何表项组件，请使用 创建表项_添加... 系列方法创建表项组件", OpFinishTemplate);
        return;
    }

    // Parents are found only now that every template is known, since a picture box may be
    // registered after the controls it holds.
    for (PictureTemplate& t : pictures_)
        t.parent = templateParentOf(*t.control);
    for (LabelTemplate& t : labels_)
        t.parent = templateParentOf(*t.control);

    computeGeometry(perRow, horizontalGap);
    log_.report("当前设置每行数量为：" + std::to_string(perRow_) + "个", OpFinishTemplate);

    if (scrollBar) {
        if (carrier_->isAncestorOf(scrollBar)) {
            // The bar leaves the carrier, which moves while scrolling and would carry the bar with
            // it. Its new place is its position in the carrier plus the carrier's position in
            // their shared parent.
            reparent(*scrollBar, carrier_->parentWidget(), scrollBar->mapTo(carrier_, QPoint(0, 0)) + carrier_->pos());
            log_.report("已将纵向滚动条父组件设置为列表载体之外的父组件并调整其绝对位置", OpFinishTemplate, scrollBar);
        }
        scrollBar_ = scrollBar;
        // Wheel turns over the bar reach the same hook as turns over the carrier.
        scrollBar->installEventFilter(wheelHook_.get());
    }

    if (serialLabel) {
        // A serial label that is not yet a template is registered here. Its parent is looked up at
        // once, because the loop above has already run.
        if (indexOfControl(labels_, serialLabel) < 0) {
            bool refused = false;
            if (registerLabel(serialLabel, OpFinishTemplate, refused)) {
                labels_.back().parent = templateParentOf(*serialLabel);
                log_.report("已将该标签加入到表项组件中", OpFinishTemplate, serialLabel);
            }
        }
        // Becomes -1 when the label could not be registered, and bindCell then writes no serial
        // number.
        serialIndex_ = indexOfControl(labels_, serialLabel);
    }
    serialPrefix_ = QString::fromUtf8(serialPrefix.data(), static_cast<qsizetype>(serialPrefix.size()));
    serialSuffix_ = QString::fromUtf8(serialSuffix.data(), static_cast<qsizetype>(serialSuffix.size()));

    // The template picture boxes, left shown while controls were being added, are hidden now that
    // clones will show the cards.
    for (PictureTemplate& t : pictures_)
        t.control->hide();

    makeViewportFrame();
    // The content is still only as tall as the viewport, so this leaves the bar disabled until
    // cards are inserted.
    syncScrollBar();
    finished_ = true;
}

// ---- cards and the pool ---------------------------------------------------

int CardList::pitch() const
{
    // The row pitch is a card's height plus the row gap, at least 1 so that no division by it can
    // divide by zero.
    return std::max(itemHeight_ + verticalGap_, 1);
}

int CardList::rowCount() const
{
    // Ceiling division: 7 cards at 3 per row make (7 + 2) / 3 = 3 rows.
    return (cardCount() + perRow_ - 1) / perRow_;
}

int CardList::poolRows() const
{
    // The rows that fit, plus BufferRows on each side. Viewport 500 and pitch 120 give 500/120 +
    // 2·240/120 = 4 + 4 = 8 rows.
    return viewportHeight_ / pitch() + 2 * bufferHeight_ / pitch();
}

int CardList::firstRowAt(int top) const
{
    // currentTop_ is 0 or negative, so its negation is the distance scrolled. A top of −250 with
    // pitch 120 gives row 2.
    return -top / pitch();
}

void CardList::setContentHeight()
{
    // Never lower than the viewport, so the lowest allowed top is 0 while every card fits.
    contentHeight_ = std::max(topMargin_ + rowCount() * pitch(), viewportHeight_);
}

// Each record copies its template's, but is made visible whatever the hidden template shows.
std::unique_ptr<CardList::CardRecords> CardList::newCard() const
{
    auto card = std::make_unique<CardRecords>();
    card->pictures.reserve(pictures_.size());
    for (const PictureTemplate& t : pictures_) {
        card->pictures.push_back(t.record);
        card->pictures.back().visible = true;
    }
    card->labels.reserve(labels_.size());
    for (const LabelTemplate& t : labels_) {
        card->labels.push_back(t.record);
        card->labels.back().visible = true;
    }
    return card;
}

// Cards are numbered from 1 and laid out row by row. With 3 per row, card 5 is row 1, column 1, so
// it sits one column width right of and one pitch below the template's place.
QPoint CardList::placeOfCard(const QRect& templateRect, int card) const
{
    const int row = (card - 1) / perRow_;
    const int column = (card - 1) - row * perRow_;
    return {templateRect.x() + column * (itemWidth_ + horizontalGap_), templateRect.y() + row * pitch()};
}

// Clones are made once, one cell per card the pool can show. Cell i starts where card i + 1 would
// stand.
void CardList::createPool(int cells)
{
    pool_.resize(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        PoolCell& cell = pool_[static_cast<std::size_t>(i)];
        cell.pictures.resize(pictures_.size());
        cell.labels.resize(labels_.size());
        auto makeClone = [&](QWidget& source, int parent, const QRect& rect, const ControlStyle& style) {
            // A control held by a template picture box is cloned into that cell's clone of the
            // box, keeping its position inside it.
            QWidget* holder = parent < 0 ? carrier_.data() : cell.pictures[static_cast<std::size_t>(parent)].clone;
            QWidget* clone = cloneControl(source, holder, style);
            clone->move(parent < 0 ? placeOfCard(rect, i + 1) : rect.topLeft());
            return CellControl{clone, 0, &style};
        };
        // Picture boxes first, each after the one that holds it; then labels,
        // which so lie over the picture boxes of their card.
        std::vector<bool> made(pictures_.size(), false);
        // Up to pictures_.size() + 1 passes. Each pass clones the boxes whose holder already
        // exists, so boxes nested to any depth are made in order.
        for (std::size_t pass = 0; pass <= pictures_.size(); ++pass) {
            for (std::size_t j = 0; j < pictures_.size(); ++j) {
                const PictureTemplate& t = pictures_[j];
                if (made[j] || (t.parent >= 0 && !made[static_cast<std::size_t>(t.parent)]))
                    continue;
                cell.pictures[j] = makeClone(*t.control, t.parent, t.record.geometry, *t.style);
                made[j] = true;
            }
        }
        for (std::size_t j = 0; j < labels_.size(); ++j) {
            const LabelTemplate& t = labels_[j];
            cell.labels[j] = makeClone(*t.control, t.parent, t.record.geometry, *t.style);
        }
    }
}

void CardList::hideCell(int cell)
{
    const PoolCell& c = pool_[static_cast<std::size_t>(cell)];
    for (const CellControl& control : c.pictures)
        hideControl(control);
    for (const CellControl& control : c.labels)
        hideControl(control);
}

// Tags number every clone by card and template. For card 3 with 4 labels, label j (0-based) gets
// 2·4 + j + 1; cardOfLabel reverses this.
void CardList::bindCell(int cell, int card, bool positionsOnly)
{
    PoolCell& c = pool_[static_cast<std::size_t>(cell)];
    CardRecords& records = *cards_[static_cast<std::size_t>(card - 1)];
    const int pictureCount = static_cast<int>(pictures_.size());
    const int labelCount = static_cast<int>(labels_.size());
    for (int j = 0; j < pictureCount; ++j) {
        CellControl& control = c.pictures[static_cast<std::size_t>(j)];
        applyRecord(static_cast<PictureBox&>(*control.clone), control, records.pictures[static_cast<std::size_t>(j)],
                    positionsOnly);
        setTag(control, (card - 1) * pictureCount + j + 1);
    }
    for (int j = 0; j < labelCount; ++j) {
        CellControl& control = c.labels[static_cast<std::size_t>(j)];
        applyRecord(static_cast<QLabel&>(*control.clone), control, records.labels[static_cast<std::size_t>(j)],
                    positionsOnly);
        setTag(control, (card - 1) * labelCount + j + 1);
    }
    // The serial number comes from the card's number, not its record, and is set only when it
    // differs from what the clone shows.
    if (serialIndex_ >= 0) {
        auto& serial = static_cast<QLabel&>(*c.labels[static_cast<std::size_t>(serialIndex_)].clone);
        const QString caption = serialPrefix_ + QString::number(card) + serialSuffix_;
        if (serial.text() != caption)
            serial.setText(caption);
    }
}

// Copies what each bound clone shows back into its card's record, so changes made directly on a
// clone survive when the cell moves to another card. Cells whose card lies past the end are
// skipped.
void CardList::readBackBound()
{
    for (int i = 0; i < boundCount_; ++i) {
        const int card = firstBound_ + i;
        if (card > cardCount())
            break;
        const PoolCell& c = pool_[static_cast<std::size_t>(i)];
        CardRecords& records = *cards_[static_cast<std::size_t>(card - 1)];
        for (std::size_t j = 0; j < c.pictures.size(); ++j)
            readBack(static_cast<const PictureBox&>(*c.pictures[j].clone), records.pictures[j]);
        for (std::size_t j = 0; j < c.labels.size(); ++j)
            readBack(static_cast<const QLabel&>(*c.labels[j].clone), records.labels[j]);
    }
}

bool CardList::refresh(bool positionsOnly)
{
    const int rowPitch = pitch();
    const int rows = rowCount();
    const int viewRows = viewportHeight_ / rowPitch;
    const int pooled = poolRows();

    // The carrier is as high as the pool once the rows fill it, as high as the rows while they
    // only exceed the view, and otherwise as high as the viewport. Viewport 500, pitch 120 (4 view
    // rows, 8 pooled): 6 rows make 720, 20 rows 960.
    int carrierHeight = viewportHeight_;
    if (rows >= pooled)
        carrierHeight = pooled * rowPitch;
    else if (rows > viewRows)
        carrierHeight = rows * rowPitch;
    if (carrier_->height() != carrierHeight)
        carrier_->resize(carrier_->width(), carrierHeight);

    int firstPoolRow = firstRowAt(currentTop_);
    // The pool never starts past the last rows. With 20 rows and 8 pooled it starts at row 12 at
    // most; fewer rows than the pool give −, then 0.
    if (firstPoolRow + pooled >= rows)
        firstPoolRow = rows - pooled;
    firstPoolRow = std::max(firstPoolRow, 0);
    const bool reachesEnd = firstPoolRow + pooled == rows || rows <= pooled;

    // The pool is built on the first refresh, sized from the viewport and row count as they are
    // then.
    if (pool_.empty())
        createPool(pooled * perRow_);

    const int cells = poolCellCount();
    // At the end only the remaining cards are bound. 7 cards at 3 per row, with the pool from row
    // 0, use 7 cells and hide the rest.
    const int used = std::clamp(reachesEnd ? cardCount() - firstPoolRow * perRow_ : pooled * perRow_, 0, cells);
    for (int i = used; i < cells; ++i)
        hideCell(i);

    // A positions-only refresh leaves captions and pictures as they are, which
    // is right only while every cell keeps its card.
    const int first = firstPoolRow * perRow_ + 1;
    if (first != firstBound_ || used != boundCount_)
        positionsOnly = false;
    firstBound_ = first;
    boundCount_ = used;
    for (int i = 0; i < used; ++i)
        bindCell(i, first + i, positionsOnly);
    // Read back right after binding, so the records take whatever applying them left on the
    // clones.
    readBackBound();

    // The carrier sits at the scroll top plus the rows the pool skips, so each cell lands where
    // its card belongs. A top of −1500 with the pool from row 12 at pitch 120 puts it at −60.
    carrier_->move(carrier_->x(), currentTop_ + firstPoolRow * rowPitch);
    carrier_->update();
    syncScrollBar();
    // Reports whether the cells were bound again. animate uses this to stop pausing between steps.
    return !positionsOnly;
}

void CardList::syncScrollBar()
{
    if (!scrollBar_)
        return;
    // The list sets the bar; only the user's moves should reach 列表_跟随滚动条.
    const QSignalBlocker quiet(scrollBar_.data());
    if (contentHeight_ > viewportHeight_) {
        const int range = contentHeight_ - viewportHeight_;
        scrollBar_->setEnabled(true);
        // Beyond 32767 the bar is scaled. Range 100000 with top −50000 gives value
        // 50000·32767/100000 = 16383.
        scrollBar_->setMaximum(std::min(range, ScrollBarLimit));
        const bool scaled = scrollBar_->maximum() == ScrollBarLimit;
        // A click on the track moves one visible page, an arrow one card;
        // the page step also sizes the thumb to the share of cards in view.
        const auto onBarScale = [&](int pixels) {
            return std::max(1, scaled ? static_cast<int>(std::int64_t{pixels} * ScrollBarLimit / range) : pixels);
        };
        scrollBar_->setPageStep(onBarScale(viewportHeight_));
        scrollBar_->setSingleStep(onBarScale(pitch()));
        if (scaled)
            scrollBar_->setValue(static_cast<int>(-std::int64_t{currentTop_} * ScrollBarLimit / range));
        else
            scrollBar_->setValue(-currentTop_);
    } else {
        // With nothing to scroll, the bar is disabled and set to 1 of 1.
        scrollBar_->setMaximum(1);
        scrollBar_->setEnabled(false);
        scrollBar_->setValue(1);
        // Everything is in view: a thumb over the whole track, not one
        // pushed to its end as if scrolled there.
        scrollBar_->setPageStep(std::max(1, viewportHeight_));
    }
}

// ---- operations on cards --------------------------------------------------

void CardList::插入_表项(int count, std::optional<int> position)
{
    if (!checkCarrier(OpInsert))
        return;
    if (!finished_) {
        log_.report("请先使用 创建_列表载体 创建_表项 等方法完成初始化表项再进行插入", OpInsert);
        return;
    }
    if (count < 1)
        return;
    // A missing or out-of-range position appends. A position counts the cards before the new ones.
    int at = position && *position >= 0 && *position <= cardCount() ? *position : cardCount();
    // Card input stays blocked around the loop, which lets events run between inserts.
    blockCarrierInput(true);
    for (int i = 0; i < count; ++i) {
        letPendingEventsRun();
        // The carrier may have gone during those events; the insert then ends at once.
        if (!carrier_)
            return;
        // The events just handled may have removed cards.
        at = std::min(at, cardCount());
        cards_.insert(cards_.begin() + at, newCard());
        ++at;
        // The cells' cards have moved: until the refresh below binds them
        // again, nothing may read a clone back into a record.
        boundCount_ = 0;
    }
    blockCarrierInput(false);
    setContentHeight();
    refresh(false);
    // Zero steps clamp the top to the new content height and bind the cells through 列表_滚动.
    列表_滚动(0);
}

void CardList::删除_表项_全部()
{
    if (!checkCarrier(OpDeleteAll) || !finished_)
        return;
    // With the cards, the top and the content height go back to their state right after set-up.
    cards_.clear();
    boundCount_ = 0;
    currentTop_ = 0;
    contentHeight_ = viewportHeight_;
    refresh(false);
    列表_滚动(0);
}

void CardList::列表_滚动(int direction)
{
    if (!checkCarrier(OpScroll))
        return;
    if (!finished_) {
        log_.report("请先使用 创建_列表载体 创建_表项 等方法完成初始化表项", OpScroll);
        return;
    }
    // Outside an animation the clones are read back first, as this scroll may move cells to other
    // cards.
    if (!busy_)
        readBackBound();

    int steps = direction;
    if (busy_) {
        // Notches during an animation accelerate; one against its direction
        // stops it where it is.
        if (steps > 0) {
            // A reversing notch puts the target at the current top and still counts one step the
            // new way. Counter 3 and a notch down give counter −1 and steps −1.
            if (wheelCounter_ < 0) {
                wheelCounter_ = 0;
                targetTop_ = currentTop_;
                steps = 0;
            }
            // The counter is capped at ±9, so a notch in the same direction moves at most 1 + 9 =
            // 10 steps.
            if (wheelCounter_ < 9)
                ++wheelCounter_;
        } else {
            if (wheelCounter_ > 0) {
                wheelCounter_ = 0;
                targetTop_ = currentTop_;
                steps = 0;
            }
            if (wheelCounter_ > -9)
                --wheelCounter_;
        }
        steps += wheelCounter_;
    }

    // A step is 0.3 item heights, truncated toward zero; kept in tenths of a
    // pixel so no rounding of 0.3 creeps in.
    const std::int64_t tenths = std::int64_t{targetTop_} * 10 + std::int64_t{steps} * itemHeight_ * 3;
    const std::int64_t wanted = tenths / 10;
    // minTop is the top that shows the content's end. The target is clamped between it and 0.
    const int minTop = viewportHeight_ - contentHeight_;
    if (wanted <= minTop)
        targetTop_ = minTop;
    else if (wanted >= 0)
        targetTop_ = 0;
    else
        targetTop_ = static_cast<int>(wanted);

    // With no cell bound only the target changes, and nothing is redrawn.
    if (boundCount_ == 0)
        return;
    currentTop_ = targetTop_;
    // A scroll that keeps the same first bound card only moves the carrier; otherwise refresh
    // binds the cells again.
    refresh(firstBound_ == firstRowAt(currentTop_) * perRow_ + 1);
}

void CardList::列表_跟随滚动条()
{
    if (!scrollBar_ || !carrier_ || !finished_)
        return;
    // A move during the pause is not lost: followPending_ makes the timeout replay it.
    if (followPause_->isActive()) {
        // Taken up where the bar is then, once the pause is over.
        followPending_ = true;
        return;
    }
    readBackBound();
    const int position = scrollBar_->value();
    const int range = contentHeight_ - viewportHeight_;
    std::int64_t top = -position;
    // On the 0 … 32767 scale a position stands for the same share of the
    // scrollable range that syncScrollBar gives it, so the bar stays under
    // the pointer while it is dragged.
    if (scrollBar_->maximum() == ScrollBarLimit)
        top = position == 1 ? 0 : -std::int64_t{position} * range / ScrollBarLimit;
    // Clamped to the scrollable range. When the content fits, min(−range, 0) is 0 and the top
    // stays 0.
    top = std::clamp<std::int64_t>(top, std::min(-range, 0), 0);
    currentTop_ = static_cast<int>(top);
    targetTop_ = currentTop_;
    refresh(false);
    // Each acted-on move restarts the pause, so the moves of the next 50 ms merge into one.
    followPause_->start();
}

void CardList::列表_滚动到尾部()
{
    if (!checkCarrier(OpScrollToEnd) || !finished_)
        return;
    if (viewportHeight_ >= contentHeight_)
        return;
    // The target is the lowest top, which animate reaches with the cards' input blocked.
    targetTop_ = viewportHeight_ - contentHeight_;
    blockCarrierInput(true);
    animate();
    blockCarrierInput(false);
}

void CardList::animate()
{
    // A running animation is left to itself; busy_ also switches 列表_滚动 to its accelerating branch.
    if (busy_ || currentTop_ == targetTop_)
        return;
    busy_ = true;
    bool rebound = false;
    // The loop also stops if the carrier goes away during the events run between steps.
    while (carrier_ && currentTop_ != targetTop_) {
        // Each step covers a third of the remaining distance, at least one pixel. From 0 to −300
        // the steps are −100, −66, −44… and end with −1.
        int step = (targetTop_ - currentTop_) / 3;
        if (step == 0)
            step = targetTop_ > currentTop_ ? 1 : -1;
        currentTop_ += step;
        // Once any step has bound cells again, later steps skip the 40 ms wait. One-pixel steps
        // skip it as well.
        if (refresh(firstBound_ == firstRowAt(currentTop_) * perRow_ + 1))
            rebound = true;
        // A 列表_滚动 call made by these events sees busy_ and changes the targetTop_ this loop is
        // following.
        letPendingEventsRun();
        if (!rebound && std::abs(step) != 1)
            waitProcessingEvents(1000 / AnimationStepsPerSecond);
    }
    // A final full binding after the last step.
    if (carrier_)
        refresh(false);
    // The wheel acceleration ends together with the animation.
    wheelCounter_ = 0;
    busy_ = false;
}

int CardList::获取_标签表项序号(const QObject* source)
{
    if (!checkCarrier(OpCardNumber))
        return -1;
    const int card = cardOfLabel(source);
    if (card < 0)
        log_.report("获取表项序号失败，请检查事件组件是否被添加到表项组件中", OpCardNumber, source);
    return card;
}

// A clone is matched to a template by object name, and its card is taken from the tag bindCell
// gave it. With 4 labels, tag 11 on label 2 (0-based) gives (11 − 3)/4 + 1 = card 3.
int CardList::cardOfLabel(const QObject* source) const
{
    if (!carrier_ || !source)
        return -1;
    const QString name = source->objectName();
    for (std::size_t j = 0; j < labels_.size(); ++j) {
        if (labels_[j].control->objectName() == name) {
            const int tag = controlTag(*source).toInt();
            return (tag - (static_cast<int>(j) + 1)) / static_cast<int>(labels_.size()) + 1;
        }
    }
    return -1;
}

void CardList::applyToBoundCell(int card, bool label, int index)
{
    // A card outside the bound range has only its record changed; it shows once a later refresh
    // binds it.
    if (card < firstBound_ || card >= firstBound_ + boundCount_)
        return;
    PoolCell& cell = pool_[static_cast<std::size_t>(card - firstBound_)];
    CardRecords& records = *cards_[static_cast<std::size_t>(card - 1)];
    const auto j = static_cast<std::size_t>(index);
    if (label)
        applyRecord(static_cast<QLabel&>(*cell.labels[j].clone), cell.labels[j], records.labels[j], false);
    else
        applyRecord(static_cast<PictureBox&>(*cell.pictures[j].clone), cell.pictures[j], records.pictures[j], false);
}

bool CardList::修改_标签标题(const QLabel* templateLabel, int card, std::string_view text)
{
    if (!checkCarrier(OpSetCaption))
        return false;
    const int j = indexOfControl(labels_, templateLabel);
    if (j < 0 || card < 1 || card > cardCount()) {
        log_.report("获取索引出错", OpSetCaption, templateLabel);
        return false;
    }
    cards_[static_cast<std::size_t>(card - 1)]->labels[static_cast<std::size_t>(j)].caption =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    applyToBoundCell(card, true, j);
    return true;
}

bool CardList::修改_标签可视(const QLabel* templateLabel, int card, bool visible)
{
    if (!checkCarrier(OpSetVisible))
        return false;
    const int j = indexOfControl(labels_, templateLabel);
    if (j < 0 || card < 1 || card > cardCount()) {
        log_.report("获取索引出错", OpSetVisible, templateLabel);
        return false;
    }
    cards_[static_cast<std::size_t>(card - 1)]->labels[static_cast<std::size_t>(j)].visible = visible;
    applyToBoundCell(card, true, j);
    return true;
}

bool CardList::修改_图片框图片(const PictureBox* templatePicture, int card, const util::Bytes& image)
{
    if (!checkCarrier(OpSetPicture))
        return false;
    const int j = indexOfControl(pictures_, templatePicture);
    if (j < 0 || card < 1 || card > cardCount()) {
        log_.report("获取索引出错", OpSetPicture, templatePicture);
        return false;
    }
    cards_[static_cast<std::size_t>(card - 1)]->pictures[static_cast<std::size_t>(j)].picture =
        QByteArray(image.data(), static_cast<qsizetype>(image.size()));
    applyToBoundCell(card, false, j);
    return true;
}

// ---- input ----------------------------------------------------------------

void CardList::blockCarrierInput(bool block)
{
    // While cards are inserted or the list animates, the cards take no mouse
    // input. Disabling the carrier would do that too, but Qt then repaints
    // every card greyed out for the moment, so it is made transparent to the
    // mouse instead.
    if (!carrier_)
        return;
    // A counter, so nested blocks release the mouse only when the last one ends.
    inputBlocks_ += block ? 1 : -1;
    carrier_->setAttribute(Qt::WA_TransparentForMouseEvents, inputBlocks_ > 0);
}

bool CardList::onWheel(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    // While the cards are blocked, turns over the carrier pass on unhandled. Turns over the scroll
    // bar still scroll.
    if (watched == carrier_ && inputBlocks_ > 0)
        return false;
    // Vertical notches only: a sideways wheel or a gesture's start and end
    // carry no vertical turn.
    const int turn = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (turn == 0)
        return false;
    // Any nonzero vertical turn, a notch or a finer one, counts as one step in its direction.
    列表_滚动(turn > 0 ? 1 : -1);
    // The scroll bar would move itself as well and scroll the cards twice.
    return watched == scrollBar_;
}

// ---- inspection -----------------------------------------------------------

std::vector<int> CardList::boundCards() const
{
    std::vector<int> cards;
    // The card numbers of the bound cells, in cell order.
    for (int i = 0; i < boundCount_; ++i)
        cards.push_back(firstBound_ + i);
    return cards;
}

QWidget* CardList::cellControl(int cell, const QWidget* templateControl) const
{
    // Cells are counted from 1 here, while pool_ is 0-based.
    if (cell < 1 || cell > poolCellCount())
        return nullptr;
    const PoolCell& c = pool_[static_cast<std::size_t>(cell - 1)];
    if (const int j = indexOfControl(pictures_, templateControl); j >= 0)
        return c.pictures[static_cast<std::size_t>(j)].clone;
    if (const int j = indexOfControl(labels_, templateControl); j >= 0)
        return c.labels[static_cast<std::size_t>(j)].clone;
    return nullptr;
}

std::optional<QString> CardList::labelCaption(const QLabel* templateLabel, int card) const
{
    // Reads the record, not the clone, so a change made on a clone is seen only after
    // readBackBound has run.
    const int j = indexOfControl(labels_, templateLabel);
    if (j < 0 || card < 1 || card > cardCount())
        return std::nullopt;
    return cards_[static_cast<std::size_t>(card - 1)]->labels[static_cast<std::size_t>(j)].caption;
}

std::optional<bool> CardList::labelVisible(const QLabel* templateLabel, int card) const
{
    const int j = indexOfControl(labels_, templateLabel);
    if (j < 0 || card < 1 || card > cardCount())
        return std::nullopt;
    return cards_[static_cast<std::size_t>(card - 1)]->labels[static_cast<std::size_t>(j)].visible;
}

std::optional<QByteArray> CardList::picture(const PictureBox* templatePicture, int card) const
{
    const int j = indexOfControl(pictures_, templatePicture);
    if (j < 0 || card < 1 || card > cardCount())
        return std::nullopt;
    return cards_[static_cast<std::size_t>(card - 1)]->pictures[static_cast<std::size_t>(j)].picture;
}

} // namespace tessaro::desktop::cards
