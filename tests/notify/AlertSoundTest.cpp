// The alert sound file: written from the built-in clip when missing, the
// user's own file left as it is.
#include "notify/AlertSound.h"

#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::notify::alert_sound_test {
namespace {

namespace fs = std::filesystem;

TEST(AlertSound, BuiltInClipIsAnMp3Stream)
{
    const std::string_view clip = builtInAlertSound();
    ASSERT_GT(clip.size(), 1000u);
    // An MPEG audio frame starts with eleven set sync bits; layer III.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(clip[i]); };
    EXPECT_EQ(byte(0), 0xFF);
    EXPECT_EQ(byte(1) & 0xE0, 0xE0);
    EXPECT_EQ(byte(1) & 0x06, 0x02);
}

TEST(AlertSound, MissingFileIsWrittenBackAndTheUsersOwnIsLeftAlone)
{
    const fs::path dir = test::makeTempDir("tessaro-sound");
    const fs::path path = alertSoundPath(dir);
    EXPECT_EQ(path.filename().string(), "提示音.mp3");

    ASSERT_TRUE(ensureAlertSound(path));
    EXPECT_EQ(test::readBytes(path), builtInAlertSound());

    // Deleted: the next alert writes it back.
    fs::remove(path);
    ASSERT_TRUE(ensureAlertSound(path));
    EXPECT_EQ(test::readBytes(path), builtInAlertSound());

    // The user's own sound, even an empty one, plays unchanged.
    for (const std::string& own : {std::string("ID3\x04\0\0own sound\xff\xfb", 17), std::string()}) {
        test::writeBytes(path, own);
        ASSERT_TRUE(ensureAlertSound(path));
        EXPECT_EQ(test::readBytes(path), own);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AlertSound, UnwritableFolderMeansNoSound)
{
    const fs::path dir = test::makeTempDir("tessaro-sound");
    EXPECT_FALSE(ensureAlertSound(alertSoundPath(dir / "missing")));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

} // namespace
} // namespace tessaro::notify::alert_sound_test
