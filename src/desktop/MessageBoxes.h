#pragma once

#include "controls/UiDispatcher.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace tessaro::desktop {

/// The message boxes of the program, owned by the main window. Tests answer
/// the next boxes in advance (setNextAnswer); such a box is recorded but not
/// shown.
class MessageBoxes {
public:
    struct Shown {
        std::string text;
        std::string title;
        controls::MessageBoxButtons buttons = controls::MessageBoxButtons::Ok;
        controls::MessageBoxAnswer answer = controls::MessageBoxAnswer::Ok;
    };

    explicit MessageBoxes(QWidget& owner);

    /// Shows a modal box with `text`, `title` and `buttons` and returns the
    /// button pressed; closing the box counts as its last button (OK, No
    /// or Cancel). UI thread only.
    controls::MessageBoxAnswer show(std::string_view text, std::string_view title,
                                    controls::MessageBoxButtons buttons);

    /// The box show() puts up, not yet shown: its icon fits the message (a
    /// question, a failure or refusal, or a notice); its buttons carry Qt's
    /// own texts (Chinese once installQtTranslations has run).
    static std::unique_ptr<QMessageBox> build(std::string_view text, std::string_view title,
                                              controls::MessageBoxButtons buttons, QWidget* owner);

    /// The answer of the next box, given without showing it. Answers queue up.
    void setNextAnswer(controls::MessageBoxAnswer answer);

    /// The window that owns the boxes.
    QWidget& owner() const { return owner_; }

    /// Every box so far, oldest first.
    const std::vector<Shown>& shown() const { return shown_; }

private:
    QWidget& owner_;
    std::deque<controls::MessageBoxAnswer> nextAnswers_;
    std::vector<Shown> shown_;
};

} // namespace tessaro::desktop
