#pragma once

#include "desktop/cards/CardListLog.h"
#include "desktop/cards/ControlRecord.h"
#include "util/text/Bytes.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QEvent;
class QLabel;
class QObject;
class QScrollBar;
class QTimer;
class QWidget;

namespace tessaro::desktop::cards {

class EventHook;
class PictureBox;
struct ControlStyle;

/// A scrolling list of any number of cards shown with a fixed handful of
/// widgets. The application designs one card as labels and picture boxes (the
/// template) inside a carrier widget; the list keeps one record of property
/// values per card per template control and shows the cards through a pool of
/// cloned template sets that it re-binds to other cards as the user scrolls.
/// Cards are numbered from 1.
///
/// Set-up: 创建_列表载体, then 创建表项_添加图片框 / 创建表项_添加标签, then
/// 创建_表项. Template controls are addressed by the template widgets
/// themselves; a clone carries its template's name and a tag from which
/// 获取_标签表项序号 finds its card. Misuse is never an error for the caller:
/// the operation writes a diagnostic to log() and returns false, -1 or
/// nothing. UI thread only.
class CardList {
public:
    CardList();
    ~CardList();
    CardList(const CardList&) = delete;
    CardList& operator=(const CardList&) = delete;

    /// Binds the carrier; its height is the viewport height. Once only.
    bool 创建_列表载体(QWidget* carrier);
    /// Registers template picture boxes; false when one was registered before.
    bool 创建表项_添加图片框(std::initializer_list<PictureBox*> controls);
    /// Registers template labels; false when one was registered before.
    bool 创建表项_添加标签(std::initializer_list<QLabel*> controls);
    /// Finishes the template: geometry, the per-row count (horizontalGap
    /// defaults to the left margin), the scroll bar and the label showing
    /// the card number with its prefix and suffix.
    void 创建_表项(int perRow, std::optional<int> horizontalGap, QScrollBar* scrollBar, QLabel* serialLabel,
                   std::string_view serialPrefix, std::string_view serialSuffix);

    /// Inserts `count` cards after the first `position` cards (appends when
    /// the position is missing or beyond the count). Lets pending UI events
    /// run before each card.
    void 插入_表项(int count = 1, std::optional<int> position = std::nullopt);
    void 删除_表项_全部();
    /// One wheel step: +1 up, -1 down, 0 to re-check the place after the
    /// number of cards changed.
    void 列表_滚动(int direction);
    /// Moves the cards to the scroll bar's position, at once unless it did
    /// so less than 50 ms ago; the moves of such a pause are merged and taken
    /// up at its end, where the bar is then. Never waits.
    void 列表_跟随滚动条();
    /// Scrolls to the last card, animated.
    void 列表_滚动到尾部();

    /// The card number of the card a clone (or the template) belongs to; -1
    /// when `source` has no template label's name.
    int 获取_标签表项序号(const QObject* source);
    /// The card of a label clone as 获取_标签表项序号 finds it, without a
    /// log entry for anything else (-1).
    int cardOfLabel(const QObject* source) const;
    bool 修改_标签标题(const QLabel* templateLabel, int card, std::string_view text);
    bool 修改_标签可视(const QLabel* templateLabel, int card, bool visible);
    bool 修改_图片框图片(const PictureBox* templatePicture, int card, const util::Bytes& image);

    // Inspection, for the presenter and for tests.
    const CardListLog& log() const { return log_; }
    bool isFinished() const { return finished_; }
    int cardCount() const { return static_cast<int>(cards_.size()); }
    int currentTop() const { return currentTop_; }
    int targetTop() const { return targetTop_; }
    int contentHeight() const { return contentHeight_; }
    int viewportHeight() const { return viewportHeight_; }
    int perRow() const { return perRow_; }
    int pitch() const;
    /// The card numbers the pool cells show, cell 1 first.
    std::vector<int> boundCards() const;
    int poolCellCount() const { return static_cast<int>(pool_.size()); }
    /// The clone of a template control in pool cell `cell` (1-based); null
    /// when there is no such cell or template control.
    QWidget* cellControl(int cell, const QWidget* templateControl) const;
    QWidget* carrier() const { return carrier_; }
    /// The frame that clips the carrier once the template is finished.
    QWidget* viewportFrame() const { return frame_; }
    /// A card's caption, visibility or picture as its record holds them.
    std::optional<QString> labelCaption(const QLabel* templateLabel, int card) const;
    std::optional<bool> labelVisible(const QLabel* templateLabel, int card) const;
    std::optional<QByteArray> picture(const PictureBox* templatePicture, int card) const;

private:
    struct PictureTemplate {
        PictureBox* control = nullptr;
        int parent = -1; // index of the template picture box holding it, -1 at top level
        std::unique_ptr<ControlStyle> style;
        PictureRecord record;
    };
    struct LabelTemplate {
        QLabel* control = nullptr;
        int parent = -1;
        std::unique_ptr<ControlStyle> style;
        LabelRecord record;
    };
    struct CardRecords {
        std::vector<PictureRecord> pictures;
        std::vector<LabelRecord> labels;
    };
    struct PoolCell {
        std::vector<CellControl> pictures;
        std::vector<CellControl> labels;
    };

    bool checkCarrier(std::string_view operation);
    bool isTemplate(const QWidget* control) const;
    void adoptIntoCarrier(QWidget& control, std::string_view operation);
    bool registerPicture(PictureBox* control, std::string_view operation, bool& refused);
    bool registerLabel(QLabel* control, std::string_view operation, bool& refused);
    bool checkRegistrable(QWidget* control, std::string_view operation, bool& refused);
    int templateParentOf(const QWidget& control) const;
    void computeGeometry(int perRow, std::optional<int> horizontalGap);
    void makeViewportFrame();

    int rowCount() const;
    int poolRows() const;
    int firstRowAt(int top) const;
    std::unique_ptr<CardRecords> newCard() const;
    void createPool(int cells);
    QPoint placeOfCard(const QRect& templateRect, int card) const;
    bool refresh(bool positionsOnly);
    void bindCell(int cell, int card, bool positionsOnly);
    void hideCell(int cell);
    void readBackBound();
    void syncScrollBar();
    void setContentHeight();
    void animate();
    void blockCarrierInput(bool block);
    bool onWheel(QObject* watched, QEvent* event);
    void applyToBoundCell(int card, bool label, int index);

    CardListLog log_;
    QPointer<QWidget> carrier_;
    QWidget* frame_ = nullptr;
    QPointer<QScrollBar> scrollBar_;
    int serialIndex_ = -1;
    QString serialPrefix_;
    QString serialSuffix_;
    std::unique_ptr<EventHook> wheelHook_;

    std::vector<PictureTemplate> pictures_;
    std::vector<LabelTemplate> labels_;
    bool finished_ = false;

    int viewportHeight_ = 0;
    int topMargin_ = 0;
    int leftMargin_ = 0;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int verticalGap_ = 0;
    int horizontalGap_ = 0;
    int perRow_ = 1;
    int bufferHeight_ = 0;

    // Records per card behind a pointer, in a deque: inserting a card moves
    // pointers, not records, and only those on the nearer side, so the newest
    // card at the top costs the same at ten thousand cards as at ten.
    std::deque<std::unique_ptr<CardRecords>> cards_;
    std::vector<PoolCell> pool_;
    int firstBound_ = 1; // card number shown by cell 1
    int boundCount_ = 0; // cells showing a card

    int currentTop_ = 0;
    int targetTop_ = 0;
    int contentHeight_ = 0;
    bool busy_ = false;
    int wheelCounter_ = 0;
    int inputBlocks_ = 0;

    // The pause after following the scroll bar, and whether the bar moved
    // during it.
    std::unique_ptr<QTimer> followPause_;
    bool followPending_ = false;
};

} // namespace tessaro::desktop::cards
