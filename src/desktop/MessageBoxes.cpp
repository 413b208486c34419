#include "desktop/MessageBoxes.h"

#include "desktop/QtText.h"

#include <QMessageBox>
#include <QWidget>

namespace tessaro::desktop {

namespace {

QMessageBox::StandardButtons standardButtons(app::MessageBoxButtons buttons)
{
    switch (buttons) {
    case app::MessageBoxButtons::Ok:
        return QMessageBox::Ok;
    case app::MessageBoxButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case app::MessageBoxButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

app::MessageBoxAnswer answerOf(int button, app::MessageBoxButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return app::MessageBoxAnswer::Ok;
    case QMessageBox::Yes:
        return app::MessageBoxAnswer::Yes;
    case QMessageBox::No:
        return app::MessageBoxAnswer::No;
    case QMessageBox::Cancel:
        return app::MessageBoxAnswer::Cancel;
    default:
        return buttons == app::MessageBoxButtons::Ok ? app::MessageBoxAnswer::Ok : app::MessageBoxAnswer::Cancel;
    }
}

} // namespace

MessageBoxes::MessageBoxes(QWidget& owner) : owner_(owner) {}

app::MessageBoxAnswer MessageBoxes::show(std::string_view text, std::string_view title,
                                         app::MessageBoxButtons buttons)
{
    app::MessageBoxAnswer answer = app::MessageBoxAnswer::Ok;
    if (!nextAnswers_.empty()) {
        answer = nextAnswers_.front();
        nextAnswers_.pop_front();
    } else {
        QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromProgramText(text), standardButtons(buttons),
                        &owner_);
        box.setObjectName(QStringLiteral("messageBox"));
        answer = answerOf(box.exec(), buttons);
    }
    shown_.push_back(Shown{std::string(text), std::string(title), buttons, answer});
    return answer;
}

void MessageBoxes::setNextAnswer(app::MessageBoxAnswer answer)
{
    nextAnswers_.push_back(answer);
}

} // namespace tessaro::desktop
