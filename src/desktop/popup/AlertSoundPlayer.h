#pragma once

#include <QThread>

#include <filesystem>

class QObject;
class QMediaPlayer;

namespace tessaro::desktop::popup {

/// Plays the alert sound in the background. The media player lives on a
/// thread of its own, so neither loading the media backend (slow on its
/// first use) nor opening the file ever holds up the UI thread. Without an
/// audio device the sound goes nowhere and nothing fails.
class AlertSoundPlayer {
public:
    AlertSoundPlayer();
    /// Stops the sound and ends the sound thread.
    ~AlertSoundPlayer();
    AlertSoundPlayer(const AlertSoundPlayer&) = delete;
    AlertSoundPlayer& operator=(const AlertSoundPlayer&) = delete;

    /// Starts playing `file` twice in a row and returns at once; a sound
    /// still playing is stopped first. A file that cannot be played gives no
    /// sound.
    void playTwice(const std::filesystem::path& file);

private:
    QThread thread_;
    // Lives on the sound thread; the player is its child, made at the first
    // sound.
    QObject* context_ = nullptr;
    QMediaPlayer* player_ = nullptr;
};

} // namespace tessaro::desktop::popup
