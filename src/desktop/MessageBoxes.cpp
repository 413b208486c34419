#include "desktop/MessageBoxes.h"

#include "desktop/QtText.h"

#include <QMessageBox>
#include <QWidget>

namespace tessaro::desktop {

namespace {

QMessageBox::StandardButtons standardButtons(controls::MessageBoxButtons buttons)
{
    switch (buttons) {
    case controls::MessageBoxButtons::Ok:
        return QMessageBox::Ok;
    case controls::MessageBoxButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case controls::MessageBoxButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case controls::MessageBoxButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// A box closed without a button counts as its last button.
controls::MessageBoxAnswer closedAnswer(controls::MessageBoxButtons buttons)
{
    switch (buttons) {
    case controls::MessageBoxButtons::Ok:
        return controls::MessageBoxAnswer::Ok;
    case controls::MessageBoxButtons::YesNo:
        return controls::MessageBoxAnswer::No;
    case controls::MessageBoxButtons::OkCancel:
    case controls::MessageBoxButtons::YesNoCancel:
        break;
    }
    return controls::MessageBoxAnswer::Cancel;
}

controls::MessageBoxAnswer answerOf(int button, controls::MessageBoxButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return controls::MessageBoxAnswer::Ok;
    case QMessageBox::Yes:
        return controls::MessageBoxAnswer::Yes;
    case QMessageBox::No:
        return controls::MessageBoxAnswer::No;
    case QMessageBox::Cancel:
        return controls::MessageBoxAnswer::Cancel;
    default:
        return closedAnswer(buttons);
    }
}

// Words that mark a message as a failure, a refusal or a warning; the rest
// are notices, and a box that asks for a choice is a question.
constexpr std::string_view WarningWords[] = {"失败", "错误", "注意", "请先", "请至少", "不是数字", "无法"};

QMessageBox::Icon iconOf(std::string_view text, std::string_view title, controls::MessageBoxButtons buttons)
{
    if (buttons != controls::MessageBoxButtons::Ok)
        return QMessageBox::Question;
    for (std::string_view word : WarningWords) {
        if (title.find(word) != std::string_view::npos || text.find(word) != std::string_view::npos)
            return QMessageBox::Warning;
    }
    return QMessageBox::Information;
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxes::build(std::string_view text, std::string_view title,
                                                 controls::MessageBoxButtons buttons, QWidget* owner)
{
    auto box = std::make_unique<QMessageBox>(iconOf(text, title, buttons), fromUtf8(title), fromProgramText(text),
                                             standardButtons(buttons), owner);
    box->setObjectName(QStringLiteral("messageBox"));
    // Texts may come from the Tessaro service or a page: shown as they are,
    // never read as markup.
    box->setTextFormat(Qt::PlainText);
    // A title bar may be hidden or cut short, and some boxes say everything
    // in their title: a notice without text shows its title as the text, and
    // a question asked in the title shows the question above its text (one
    // plain text: the informative text would be read as markup).
    if (!title.empty()) {
        if (text.empty())
            box->setText(fromUtf8(title));
        else if (buttons != controls::MessageBoxButtons::Ok)
            box->setText(fromUtf8(title) + QStringLiteral("\n\n") + fromProgramText(text));
    }
    return box;
}

MessageBoxes::MessageBoxes(QWidget& owner) : owner_(owner)
{
}

controls::MessageBoxAnswer MessageBoxes::show(std::string_view text, std::string_view title,
                                              controls::MessageBoxButtons buttons)
{
    controls::MessageBoxAnswer answer = controls::MessageBoxAnswer::Ok;
    if (!nextAnswers_.empty()) {
        answer = nextAnswers_.front();
        nextAnswers_.pop_front();
    } else {
        const std::unique_ptr<QMessageBox> box = build(text, title, buttons, &owner_);
        answer = answerOf(box->exec(), buttons);
    }
    shown_.push_back(Shown{std::string(text), std::string(title), buttons, answer});
    return answer;
}

void MessageBoxes::setNextAnswer(controls::MessageBoxAnswer answer)
{
    nextAnswers_.push_back(answer);
}

} // namespace tessaro::desktop
