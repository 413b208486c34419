/*
 * Checks how outgoing pushes are held back and later sent as digests. QuietHours parses an
 * "HH:MM-HH:MM" window and tests whether a minute of the day falls in it. PushLimits builds the
 * window and an hourly cap from the settings. PushHold, driven by a clock the fixture controls,
 * either admits an alert for a target or holds it. It keeps held pushes and hourly counts in a
 * file. It offers one digest per target once the quiet window or the capped hour is over, and
 * digestSent drops each digest it is told of. sendDueDigests carries that admit, dueDigests,
 * digestSent cycle out through the real channels.
 */
#include "monitor/PushHold.h"

#include "settings/Settings.h"
#include "support/PushServices.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sys/stat.h>

namespace tessaro::monitor::push_hold_test {
namespace {

// Seconds since the epoch of a local time on 14 December 2026.
std::int64_t at(int hour, int minute)
{
    // mktime counts tm_mon from zero, so 11 is December; tm_isdst of -1 lets it work out daylight
    // saving itself, and the unset seconds stay zero.
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 14;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

// The body puts the title on the first line and the link after a label line; the digests later
// show only the title and everything after the label line, so the "99" line is left out of them.
Alert alertFor(const std::string& title, const std::string& link)
{
    return {"w 有新的优惠信息", title + "\r\n99\r\n商品链接：\r\n" + link};
}

TEST(QuietHours, ReadsTheSettingsWindow)
{
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> window;
    };
    // Blanks around the numbers are accepted. An hour of 24, a minute of 60, a window that starts
    // where it ends, letters, or a third part each leave no window.
    const Case cases[] = {
        {"23:00-07:00", std::pair{23 * 60, 7 * 60}},
        {" 7:30 - 8:05 ", std::pair{7 * 60 + 30, 8 * 60 + 5}},
        {"00:00-23:59", std::pair{0, 23 * 60 + 59}},
        {"", std::nullopt},
        {"23:00", std::nullopt},
        {"24:00-07:00", std::nullopt},
        {"23:60-07:00", std::nullopt},
        {"10:00-10:00", std::nullopt},
        {"ab:cd-07:00", std::nullopt},
        {"23:00-07:00-08:00", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = QuietHours::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.window.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ((std::pair{parsed->startMinute, parsed->endMinute}), *c.window) << c.text;
        }
    }

    // contains includes the start minute but not the end minute, and a start later than the end
    // wraps past midnight.
    const QuietHours overnight{23 * 60, 7 * 60};
    EXPECT_TRUE(overnight.contains(23 * 60));
    EXPECT_TRUE(overnight.contains(3 * 60));
    EXPECT_FALSE(overnight.contains(7 * 60));
    EXPECT_FALSE(overnight.contains(12 * 60));
    const QuietHours lunch{12 * 60, 13 * 60};
    EXPECT_TRUE(lunch.contains(12 * 60 + 30));
    EXPECT_FALSE(lunch.contains(13 * 60));
    EXPECT_FALSE(lunch.contains(11 * 60));
}

TEST(PushLimits, ReadsTheSettingsAndFallsBackToTwentyPerHour)
{
    const auto limits = [](const std::string& lines) {
        // Each call parses a fresh settings text with the section header prepended, so an empty
        // string gives a section with no keys.
        return PushLimits::fromSettings(settings::Settings::parse("[Settings]\n" + lines));
    };
    EXPECT_FALSE(limits("").quietHours);
    EXPECT_EQ(limits("").maxPushesPerHour, 20);
    EXPECT_EQ(limits("MaxPushesPerHour=5\nQuietHours=22:30-06:00").maxPushesPerHour, 5);
    EXPECT_EQ(limits("QuietHours=22:30-06:00").quietHours->startMinute, 22 * 60 + 30);
    // A number too large for a count is refused, never wrapped round to a
    // small one; leading zeros do not make a number too large.
    EXPECT_EQ(limits("MaxPushesPerHour=0000000000000000003").maxPushesPerHour, 3);
    // Zero, negatives, non-digits, trailing text and an empty value all fall back to 20. So do
    // numbers that would wrap to 3 modulo 2^32 or 2^64, such as 4294967299 and
    // 18446744073709551619.
    for (const char* unusable :
         {"0", "-3", "x", "5x", "", "1000000000000000003", "4294967299", "18446744073709551619", "-4294967293"})
        EXPECT_EQ(limits(std::string("MaxPushesPerHour=") + unusable).maxPushesPerHour, 20) << unusable;
}

class PushHoldTest : public testing::Test {
protected:
    // An empty quiet text parses to no window, so only the hourly cap applies.
    PushLimits limits(std::string quiet, int cap = 20) { return {QuietHours::parse(quiet), cap}; }
    std::unique_ptr<PushHold> hold(PushLimits l)
    {
        // The clock lambda reads now on every call, so assigning now in a test moves the hold's
        // time without rebuilding it.
        return std::make_unique<PushHold>(l, file, [this] { return now; });
    }

    // Each test gets its own temporary folder, so no held pushes carry over from another test.
    std::filesystem::path file = test::makeTempDir("push-hold") / HeldPushesFile;
    std::int64_t now = 0;
};

TEST_F(PushHoldTest, QuietHoursHoldPushesUntilTheWindowEndsThenOneDigestPerTarget)
{
    auto pushes = hold(limits("23:00-07:00"));
    now = at(22, 59);
    // 22:59 is one minute before the window opens, so this alert goes straight out.
    EXPECT_TRUE(pushes->admit("息知|K1", alertFor("早到的", "https://a.test/0")));
    now = at(23, 10);
    EXPECT_FALSE(pushes->admit("息知|K1", alertFor("一号", "https://a.test/1")));
    EXPECT_FALSE(pushes->admit("即时达|K2", alertFor("二号", "https://a.test/2")));
    now = at(23, 40);
    EXPECT_FALSE(pushes->admit("息知|K1", alertFor("三号", "https://a.test/3\r\n口令：￥X￥")));
    // A target that names no push service is never held (nothing is sent).
    EXPECT_TRUE(pushes->admit("电脑端提醒", alertFor("桌面", "https://a.test/d")));
    // Nothing is due while the window is still open.
    EXPECT_TRUE(pushes->dueDigests().empty());
    EXPECT_EQ(pushes->heldPushes().size(), 3u);

    // 23:59 plus seven hours, less 60 s, is 06:58, still inside the window.
    now = at(23, 59) + 60 * 60 * 7 - 60; // 06:59 the next morning
    EXPECT_TRUE(pushes->dueDigests().empty());
    // Plus 60 s instead gives 07:00; contains excludes the end minute, so the window is over and
    // the held pushes come due.
    now = at(23, 59) + 60 * 60 * 7 + 60; // 07:01
    // One digest per target, in the order the targets were first held: K1 at 23:10 comes before
    // K2.
    const std::vector<PushDigest> digests = pushes->dueDigests();
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_EQ(digests[0].target, "息知|K1");
    EXPECT_EQ(digests[0].count, 2u);
    EXPECT_EQ(digests[0].title, "优惠信息汇总（2 条）");
    // Newest first, each deal's title and its link as the alert gave it.
    EXPECT_EQ(digests[0].body, "三号\r\nhttps://a.test/3\r\n口令：￥X￥\r\n\r\n一号\r\nhttps://a.test/1");
    EXPECT_EQ(digests[1].target, "即时达|K2");
    EXPECT_EQ(digests[1].body, "二号\r\nhttps://a.test/2");

    // Marking one digest sent removes only that target's pushes; the other stays due.
    pushes->digestSent(digests[0]);
    ASSERT_EQ(pushes->dueDigests().size(), 1u);
    pushes->digestSent(digests[1]);
    EXPECT_TRUE(pushes->dueDigests().empty());
    EXPECT_TRUE(pushes->heldPushes().empty());
}

TEST_F(PushHoldTest, PushesOverTheHourlyCapWaitForTheNextHour)
{
    // No quiet window and a cap of two pushes an hour.
    auto pushes = hold(limits("", 2));
    now = at(10, 5);
    EXPECT_TRUE(pushes->admit("WxPusher|UID_1", alertFor("1", "https://a.test/1")));
    EXPECT_TRUE(pushes->admit("WxPusher|UID_1", alertFor("2", "https://a.test/2")));
    EXPECT_FALSE(pushes->admit("WxPusher|UID_1", alertFor("3", "https://a.test/3")));
    // The cap is per target.
    EXPECT_TRUE(pushes->admit("息知|OTHER", alertFor("4", "https://a.test/4")));
    // 10:59 is still the hour the count started in, so alert 5 is held as well.
    now = at(10, 59);
    EXPECT_FALSE(pushes->admit("WxPusher|UID_1", alertFor("5", "https://a.test/5")));
    EXPECT_TRUE(pushes->dueDigests().empty());

    // At 11:00 the held pushes come due although only 55 minutes passed since 10:05, so the cap
    // counts clock hours, not a rolling hour.
    now = at(11, 0);
    const std::vector<PushDigest> digests = pushes->dueDigests();
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests[0].count, 2u);
    pushes->digestSent(digests[0]);
    // The digest is one push of the new hour.
    EXPECT_TRUE(pushes->admit("WxPusher|UID_1", alertFor("6", "https://a.test/6")));
    EXPECT_FALSE(pushes->admit("WxPusher|UID_1", alertFor("7", "https://a.test/7")));
}

TEST_F(PushHoldTest, HeldPushesAndCountsOutliveARestartInAPrivateFile)
{
    now = at(23, 30);
    // The temporary hold is gone at the end of this statement, and its file must already be there
    // with owner-only mode.
    hold(limits("23:00-07:00"))->admit("息知|K1", alertFor("一号", "https://a.test/1"));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    now = at(12, 0);
    // A new hold on the same file, now with a cap of one, reads back the held push.
    auto restarted = hold(limits("23:00-07:00", 1));
    ASSERT_EQ(restarted->heldPushes().size(), 1u);
    EXPECT_EQ(restarted->heldPushes()[0].title, "一号");
    EXPECT_TRUE(restarted->admit("即时达|K2", alertFor("二号", "https://a.test/2")));
    // This hour's count came back too.
    EXPECT_FALSE(hold(limits("23:00-07:00", 1))->admit("即时达|K2", alertFor("三号", "https://a.test/3")));

    // A damaged file is read as nothing held.
    std::filesystem::remove(file);
    {
        // The temporary stream is closed at the end of its block, before the next hold reads the
        // file.
        std::ofstream(file) << "{not json";
    }
    EXPECT_TRUE(hold(limits(""))->heldPushes().empty());
}

TEST_F(PushHoldTest, ADigestGoesOutOnceThroughItsChannelAndAFailedOneStaysHeld)
{
    test::PushServices services;
    ASSERT_TRUE(services.running());
    const settings::Settings settings = settings::Settings::parse("[Settings]\n" + services.settingsLines());
    // Port 1 on loopback gives both channels an address that no push can reach.
    const settings::Settings unreachable = settings::Settings::parse(
        "[Settings]\nXizhiBaseAddress=http://127.0.0.1:1\nJishidaBaseAddress=http://127.0.0.1:1\n");

    auto pushes = hold(limits("23:00-07:00"));
    now = at(23, 30);
    pushes->admit("息知|KEY.send", alertFor("一号", "https://a.test/1"));
    pushes->admit("即时达|JKEY", alertFor("二号", "https://a.test/2"));
    // sendDueDigests returns how many digests went out; inside the window none are due.
    EXPECT_EQ(sendDueDigests(*pushes, settings), 0);

    // 23:59 plus eight hours is 07:59 the next morning, past the window's end.
    now = at(23, 59) + 8 * 60 * 60;
    EXPECT_EQ(sendDueDigests(*pushes, unreachable), 0);
    // Both failed digests stay held for the next attempt.
    EXPECT_EQ(pushes->heldPushes().size(), 2u);

    EXPECT_EQ(sendDueDigests(*pushes, settings), 2);
    // A second call finds nothing due, so each digest is sent once.
    EXPECT_EQ(sendDueDigests(*pushes, settings), 0);
    const auto received = services.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].channel, "息知");
    EXPECT_EQ(received[0].title, "优惠信息汇总（1 条）");
    EXPECT_EQ(received[0].text, "一号\r\nhttps://a.test/1");
    EXPECT_EQ(received[1].channel, "即时达");
}

} // namespace
} // namespace tessaro::monitor::push_hold_test
