// Uploading the phone rules against a loopback copy of our service
// that records the discovery requests and every upload body.
#include "controls/MainWindowControls.h"
#include "monitor/MonitorUpload.h"

#include "monitor/MonitorList.h"

#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"

#include "support/ServiceFake.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::monitor::monitor_upload_test {
namespace {

using Box = controls::HeadlessUiDispatcher::MessageBoxRecord;

// Every rule gets number "1" and the same exclude words, prices, sites and shops, so upload bodies
// differ only by words and push target. The shops cell's leading space shows up as a leading "+"
// in the encoded body.
MonitorEntry rule(std::string words, std::string pushTarget, bool active = true)
{
    MonitorEntry entry;
    entry.number = "1";
    entry.words = std::move(words);
    entry.excludeWords = "旧";
    entry.minPrice = "10";
    entry.maxPrice = "99.5";
    entry.sites = "什么值得买 白菜哦";
    entry.shops = " 京东";
    entry.pushTarget = std::move(pushTarget);
    entry.active = active;
    return entry;
}

// Our service: discovery names `/upload` on this server unless told
// otherwise; the upload (and the backup server's "/tjxx") records the body
// and answers with the reply the test set. The backup server is this one
// when the settings name its port.
settings::Settings serviceSettings(const test::ServiceFake& service, int backupPort = 1)
{
    return settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl()
                                     + "\nBackupHost=http://127.0.0.1:" + std::to_string(backupPort)
                                     + "\nBackupUploadPort=" + std::to_string(backupPort) + "\n");
}

// The content type that each recorded upload carries between its path and its body.
const std::string Form = "application/x-www-form-urlencoded";

class MonitorUploadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test at once if the fake could not start, since every test talks to it.
        ASSERT_TRUE(service.running());
        // Default reply: a title between the first two "<>" markers, which the success box shows.
        service.setUploadReply("ok<>上传成功，共2条<>");
        // Sent as the id field of every upload body.
        controls.setText(controls::MachineIdBox, "BFEBFBFF-000906EAWD-123");
    }
    void setRules(const std::vector<MonitorEntry>& entries)
    {
        for (const MonitorEntry& entry : entries)
            controls.appendRow(controls::MonitorReportList, entry.toRow());
    }
    // A new dispatcher for each upload holds the answer to give and logs only that upload's boxes.
    // It stays in ui for the checks that follow.
    UploadOutcome upload(controls::MessageBoxAnswer answer = controls::MessageBoxAnswer::Ok)
    {
        controls::HeadlessUiDispatcher::Options options;
        options.answer = answer;
        ui = std::make_unique<controls::HeadlessUiDispatcher>(out, options);
        return uploadMonitorList(controls, *ui, client);
    }

    // Declared before client, so it is constructed first; the client's settings read its base URL.
    test::ServiceFake service{{.upload = "/upload"}};
    client::ServiceClient client{serviceSettings(service)};
    controls::HeadlessControlState controls;
    std::ostringstream out;
    std::unique_ptr<controls::HeadlessUiDispatcher> ui;
};

TEST_F(MonitorUploadTest, PostsTheTickedPhoneRulesAsTheServiceExpects)
{
    setRules({rule("奶粉 3段", "即时达|k1"), rule("不要", "即时达|k2", false), rule("桌面", "电脑端提醒"),
              rule("a-b_c.(d)'*~!", "WxPusher|UID_x")});
    EXPECT_EQ(upload(), UploadOutcome::Uploaded);

    EXPECT_EQ(service.discoveries(), 1);
    // The rule pushed to the desktop target and the unticked rule are left out. Spaces become '+',
    // "<>" becomes %3C%3E and '|' becomes %7C, and each line ends with an encoded CR LF, the last
    // too. The characters "-_.()'*" stay as they are, while '~' and '!' are escaped.
    const std::string text =
        "%E5%A5%B6%E7%B2%89+3%E6%AE%B5%3C%3E%E6%97%A7%3C%3E10%3C%3E99.5%3C%3E"
        "%E4%BB%80%E4%B9%88%E5%80%BC%E5%BE%97%E4%B9%B0+%E7%99%BD%E8%8F%9C%E5%93%A6%3C%3E"
        "+%E4%BA%AC%E4%B8%9C%3C%3E%E5%8D%B3%E6%97%B6%E8%BE%BE%7Ck1%0D%0A"
        "a-b_c.(d)'*%7E%21%3C%3E%E6%97%A7%3C%3E10%3C%3E99.5%3C%3E"
        "%E4%BB%80%E4%B9%88%E5%80%BC%E5%BE%97%E4%B9%B0+%E7%99%BD%E8%8F%9C%E5%93%A6%3C%3E"
        "+%E4%BA%AC%E4%B8%9C%3C%3EWxPusher%7CUID_x%0D%0A";
    // Each record is the path, the content type and the body, separated by spaces.
    EXPECT_EQ(service.uploads(),
              std::vector<std::string>{"/upload " + Form + " id=BFEBFBFF-000906EAWD-123&jknr=" + text});
    // The box title is the reply's text between its first two markers.
    EXPECT_EQ(ui->messageBoxes(),
              (std::vector<Box>{{"如需修改监控内容，重新上传即可", "上传成功，共2条", controls::MessageBoxButtons::Ok,
                                 controls::MessageBoxAnswer::Ok}}));

    // The address is known now: the next upload goes straight to it.
    EXPECT_EQ(upload(), UploadOutcome::Uploaded);
    // Still one discovery: the same client reuses the upload address it found the first time.
    EXPECT_EQ(service.discoveries(), 1);
    EXPECT_EQ(service.uploads().size(), 2u);
}

TEST_F(MonitorUploadTest, NothingToUploadAsksBeforeClearingTheServicesRules)
{
    setRules({rule("不要", "即时达|k2", false), rule("桌面", "电脑端提醒")});
    // Neither rule qualifies, since one is unticked and the other pushes to the desktop target, so
    // the client asks before sending an empty list.
    const Box question{"云端目前仅支持微信推送方式", "您当前无有效监控内容，如果上传则将清空云端监控，是否清空？",
                       controls::MessageBoxButtons::YesNo, controls::MessageBoxAnswer::No};

    // No answer given is No: nothing is sent.
    EXPECT_EQ(upload(), UploadOutcome::Declined);
    EXPECT_EQ(ui->messageBoxes(), std::vector<Box>{question});
    EXPECT_EQ(upload(controls::MessageBoxAnswer::No), UploadOutcome::Declined);
    // A declined upload does not contact the service at all, not even for discovery.
    EXPECT_EQ(service.discoveries(), 0);
    EXPECT_TRUE(service.uploads().empty());

    Box yes = question;
    yes.answer = controls::MessageBoxAnswer::Yes;
    EXPECT_EQ(upload(controls::MessageBoxAnswer::Yes), UploadOutcome::Uploaded);
    EXPECT_EQ(ui->messageBoxes().at(0), yes);
    // With Yes, an upload goes out whose jknr field is empty.
    EXPECT_EQ(service.uploads(), std::vector<std::string>{"/upload " + Form + " id=BFEBFBFF-000906EAWD-123&jknr="});
}

TEST_F(MonitorUploadTest, WithoutADealDataAddressTheBackupServersUploadPortIsUsed)
{
    // The backup server is this one; its upload port is this server's port.
    client::ServiceClient backed(serviceSettings(service, service.server().port()));
    // The reply names only an scjk address and no diz element. The upload therefore goes to the
    // backup server's upload port, which here is the fake, under "/tjxx", and not to the named
    // address.
    service.setDiscoveryReply("<scjk>http://elsewhere.test/upload</scjk>");
    setRules({rule("a", "即时达|k")});
    controls::HeadlessUiDispatcher backedUi(out, {});
    EXPECT_EQ(uploadMonitorList(controls, backedUi, backed), UploadOutcome::Uploaded);
    ASSERT_EQ(service.uploads().size(), 1u);
    // rfind from position 0 is a prefix test on the recorded path.
    EXPECT_EQ(service.uploads()[0].rfind("/tjxx ", 0), 0u) << service.uploads()[0];
}

struct FailureCase {
    const char* name;
    std::string uploadReply;
    bool reachable = true;
};

class UploadFailureTest : public MonitorUploadTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFailureTest, SaysTryAnotherTime)
{
    const FailureCase& c = GetParam();
    // A reply without a non-empty printable title between two markers, or an upload address that
    // cannot be reached, ends in the same failure box.
    service.setUploadReply(c.uploadReply);
    if (!c.reachable)
        service.setDiscoveryReply("<diz>x</diz><scjk>http://127.0.0.1:1/upload</scjk>");
    setRules({rule("a", "即时达|k")});
    EXPECT_EQ(upload(), UploadOutcome::Failed);
    EXPECT_EQ(ui->messageBoxes(), (std::vector<Box>{{"请换个时间再试", "上传失败", controls::MessageBoxButtons::Ok,
                                                     controls::MessageBoxAnswer::Ok}}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UploadFailureTest,
    testing::Values(FailureCase{"NoMarkers", "上传成功"}, FailureCase{"OneMarker", "<>上传成功"},
                    FailureCase{"EmptyBetweenMarkers", "<><>"}, FailureCase{"OnlyControlCharacters", "<>\r\n\x1b<>"},
                    FailureCase{"Unreachable", "<>ok<>", false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(UploadReplyTitleTest, ControlCharactersLeaveTheTitle)
{
    // Control characters are removed, but the rest of an escape sequence stays; only the text
    // between the first two markers is kept.
    EXPECT_EQ(uploadReplyTitle("x<>已上传\r\n\x1b[2J3条<>y"), "已上传[2J3条");
    EXPECT_EQ(uploadReplyTitle("<>a<>b<>c<>"), "a");
}

} // namespace
} // namespace tessaro::monitor::monitor_upload_test
