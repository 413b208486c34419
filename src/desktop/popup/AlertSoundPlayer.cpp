#include "desktop/popup/AlertSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace tessaro::desktop::popup {

namespace {

// Qt 6.4's FFmpeg backend crashes its render thread when it writes to an
// audio device that does not exist; there is nothing to hear then anyway.
bool soundCannotGoAnywhere()
{
    return QMediaDevices::audioOutputs().isEmpty()
        && qEnvironmentVariable("QT_MEDIA_BACKEND") == QLatin1String("ffmpeg");
}

} // namespace

AlertSoundPlayer::AlertSoundPlayer()
{
    thread_.setObjectName(QStringLiteral("AlertSound"));
}

AlertSoundPlayer::~AlertSoundPlayer()
{
    if (!thread_.isRunning())
        return;
    // The player belongs to the sound thread and is ended there.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            delete player_;
            player_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete context_;
}

void AlertSoundPlayer::playTwice(const std::filesystem::path& file)
{
    if (!thread_.isRunning()) {
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
    }
    const QUrl source = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(
        context_,
        [this, source] {
            if (soundCannotGoAnywhere())
                return;
            if (!player_) {
                player_ = new QMediaPlayer(context_);
                player_->setAudioOutput(new QAudioOutput(player_));
            }
            player_->stop();
            player_->setLoops(2);
            // Cleared first, so that the same path opens afresh: the file
            // may have been written back since it last played.
            player_->setSource(QUrl());
            player_->setSource(source);
            player_->play();
        },
        Qt::QueuedConnection);
}

} // namespace tessaro::desktop::popup
