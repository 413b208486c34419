// The update check against a loopback copy of our service, which
// also publishes a signed download.
#include "service/UpdateCheck.h"

#include "app/HeadlessControlState.h"
#include "app/Settings.h"
#include "service/ProgramStarter.h"
#include "service/UpdateTarget.h"
#include "util/text/UrlCoding.h"

#include "support/FileBytes.h"
#include "support/LoopbackServer.h"
#include "support/QuietUiDispatcher.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::service {
namespace {

using app::MessageBoxAnswer;
using app::MessageBoxButtons;
namespace fs = std::filesystem;

constexpr const char* Counter = "编辑框自动更新提示次数";
constexpr const char* Browser = "超文本浏览框商品列表";
const std::string Program = "#!/bin/sh\necho new version\n";

struct Box {
    std::string text;
    std::string title;
    MessageBoxButtons buttons;

    friend bool operator==(const Box&, const Box&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Box& box)
    {
        return out << '"' << box.title << "\": \"" << box.text << '"';
    }
};

// Answers the boxes from a queue (OK when it is empty) and keeps what was
// shown and opened.
class RecordingUi final : public test::QuietUiDispatcher {
public:
    MessageBoxAnswer messageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) override
    {
        boxes.push_back({std::string(text), std::string(title), buttons});
        if (answers.empty())
            return MessageBoxAnswer::Ok;
        const MessageBoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void openAddress(const std::string& address) override { opened.push_back(address); }

    std::deque<MessageBoxAnswer> answers;
    std::vector<Box> boxes;
    std::vector<std::string> opened;
};

std::string base64(const unsigned char* bytes, std::size_t size)
{
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

class UpdateCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.running());
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
        service.route("/qmtx/gx.php", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(reply, "text/html; charset=utf-8");
        });
        service.route("/dl/.*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            const auto file = published.find(request.path);
            if (file == published.end()) {
                response.status = 404;
                return;
            }
            response.set_content(file->second, "application/octet-stream");
        });
        publish("/dl/tessaro.AppImage", Program, signatureOf(Program));
    }

    std::string signatureOf(const std::string& bytes) const
    {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secretKey.data());
        return signature;
    }

    // A file and its signature beside it; no signature when it is empty.
    void publish(const std::string& path, const std::string& bytes, const std::string& signature)
    {
        std::lock_guard lock(mutex);
        published[path] = bytes;
        published.erase(path + ".sig");
        if (!signature.empty())
            published[path + ".sig"] = signature;
    }

    void serviceReplies(std::string text)
    {
        std::lock_guard lock(mutex);
        reply = std::move(text);
    }

    // The reply offering version 1.1 at `address`, saved as `name`.
    void offer(const std::string& address, const std::string& name = "tessaro-1.1.AppImage")
    {
        serviceReplies("<版本>1.1</版本><更新说明>新功能</更新说明><地址>" + address + "</地址><名字>" + name
                       + "</名字>");
    }

    std::string programAddress() const { return service.url("/dl/tessaro.AppImage"); }

    std::size_t downloadRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.path == "/dl/tessaro.AppImage" ? 1 : 0;
        return count;
    }

    UpdateCheck check(std::string key = "")
    {
        if (key.empty())
            key = base64(publicKey.data(), publicKey.size());
        const app::Settings settings
            = app::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\nUpdatePublicKey=" + key + "\n");
        return UpdateCheck(controls, ui, settings,
                           UpdateCheck::Options{
                               .appVersion = "1.0",
                               .downloadDirectory = directory,
                               .showStartPage = [this](const std::string& address) { startPages.push_back(address); },
                               .startProgram =
                                   [this](const fs::path& program) {
                                       started.push_back(program);
                                       return true;
                                   },
                           });
    }

    static std::string anotherPublicKey()
    {
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
        crypto_sign_keypair(key.data(), secret.data());
        return base64(key.data(), key.size());
    }

    static Box offerBox() { return {"新功能", "发现新版本，是否下载？", MessageBoxButtons::OkCancel}; }
    static Box notice(const std::string& text) { return {text, "", MessageBoxButtons::Ok}; }

    test::LoopbackServer service;
    std::mutex mutex;
    std::string reply;
    std::map<std::string, std::string> published;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    fs::path directory = test::makeTempDir("tessaro-update");
    app::HeadlessControlState controls;
    RecordingUi ui;
    std::vector<std::string> startPages;
    std::vector<fs::path> started;
};

TEST_F(UpdateCheckTest, AsksWithTheVersionAndTheEncodedMachineId)
{
    controls.setText("编辑框识别id", "BFEBFBFF-000906EA 盘/1&x=中");
    check().checkForUpdate(UpdateCheckMode::StartUp);
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.lastRequest().method, "GET");
    EXPECT_EQ(service.lastRequest().target,
              "/qmtx/gx.php?bb=1.0&lx=qm&imei=BFEBFBFF-000906EA+%E7%9B%98%2F1%26x%3D%E4%B8%AD");
}

TEST(UpdateVersionTest, ComparesVersionsAsDecimalNumbers)
{
    struct Case {
        const char* offered;
        bool newer;
    };
    const Case cases[] = {
        {"1.1", true},   {"1.0", false},   {"1", false},      {"0.9", false},        {"2", true},
        {"1.10", true},  {"1.00000001", false}, {"1.000001", true}, {"", false},   {"abc", false},
        {"v2", false},   {"inf", false},   {"nan", false},    {" 1.5 ", true},       {"1.5beta", true},
        {"-3", false},   {"1e5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.offered, "1.0"), c.newer) << '"' << c.offered << '"';
    // Not dotted parts: 1.10 is 1.1, below 1.9.
    EXPECT_FALSE(isNewerVersion("1.10", "1.9"));
    EXPECT_TRUE(isNewerVersion("1.9", "1.10"));
}

TEST_F(UpdateCheckTest, NoNewerVersionIsReportedFromTheMenuOnly)
{
    for (const std::string& text : {std::string("<版本>1.0</版本>"), std::string("<版本>0.9</版本>"), std::string()}) {
        serviceReplies(text);
        ui.boxes.clear();
        check().checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_TRUE(ui.boxes.empty()) << text;
        check().checkForUpdate(UpdateCheckMode::Menu);
        EXPECT_EQ(ui.boxes, (std::vector<Box>{{"未发现新版本！", "已是最新版", MessageBoxButtons::Ok}})) << text;
    }
    EXPECT_EQ(controls.text(Counter), "0");
}

TEST_F(UpdateCheckTest, UnreachableServiceLooksLikeNoUpdate)
{
    const app::Settings settings = app::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\n");
    UpdateCheck unreachable(controls, ui, settings, UpdateCheck::Options{.appVersion = "1.0"});
    unreachable.checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_TRUE(ui.boxes.empty());
    unreachable.checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"未发现新版本！", "已是最新版", MessageBoxButtons::Ok}}));
}

TEST_F(UpdateCheckTest, ShowsTheMessageAndTheStartPageInBothModes)
{
    serviceReplies("<弹出内容>今晚维护</弹出内容><首页网址>https://start.test/page</首页网址>");
    controls.setLeft(Browser, 2000);
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"今晚维护", "您有新的消息", MessageBoxButtons::Ok}}));
    EXPECT_EQ(startPages, (std::vector<std::string>{"https://start.test/page"}));
    EXPECT_EQ(controls.left(Browser), 0);

    ui.boxes.clear();
    check().checkForUpdate(UpdateCheckMode::Menu);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].title, "您有新的消息");
    EXPECT_EQ(ui.boxes[1].text, "未发现新版本！");
    EXPECT_EQ(startPages.size(), 2u);
}

// The counter keeps the start quiet once the user cancelled; the menu
// always offers and never touches it.
TEST_F(UpdateCheckTest, CounterRulesTheStartUpOffer)
{
    offer("https://x.test/new.html");
    ui.answers = {MessageBoxAnswer::Cancel};
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_EQ(ui.boxes, std::vector<Box>{offerBox()});
    EXPECT_EQ(controls.text(Counter), "10");
    EXPECT_TRUE(ui.opened.empty());

    ui.boxes.clear();
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(controls.text(Counter), "10");

    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(ui.boxes, std::vector<Box>{offerBox()});
    EXPECT_EQ(ui.opened, std::vector<std::string>{"https://x.test/new.html"});
    EXPECT_EQ(controls.text(Counter), "10");

    for (const char* quiet : {"1", " 3"}) {
        controls.setText(Counter, quiet);
        ui.boxes.clear();
        check().checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_TRUE(ui.boxes.empty()) << quiet;
        EXPECT_EQ(controls.text(Counter), quiet);
    }
}

TEST_F(UpdateCheckTest, AcceptedWebPageOpensAndCountsDown)
{
    offer("https://x.test/new.html");
    for (const auto& [before, after] : {std::pair{"0", "-1"}, std::pair{"-1", "-2"}, std::pair{"", "-1"}}) {
        controls.setText(Counter, before);
        ui.opened.clear();
        check().checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_EQ(ui.opened, std::vector<std::string>{"https://x.test/new.html"});
        EXPECT_EQ(controls.text(Counter), after) << before;
    }
    EXPECT_EQ(downloadRequests(), 0u);
}

TEST_F(UpdateCheckTest, SignedDownloadIsSavedMadeExecutableAndStarted)
{
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::StartUp);

    const fs::path target = directory / "tessaro-1.1.AppImage";
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载完成！")}));
    EXPECT_EQ(test::readBytes(target), Program);
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(started, std::vector<fs::path>{target});
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_EQ(controls.text(Counter), "-1");
    // Only the file itself is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
}

// Whatever is wrong with the signature, the file is never started and its
// address opens in the browser instead.
TEST_F(UpdateCheckTest, UncheckedDownloadIsNeverStarted)
{
    std::string otherSignature = signatureOf("another file");
    std::string flipped = signatureOf(Program);
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    struct Case {
        const char* name;
        std::string bytes;
        std::string signature;
        std::string key;
    };
    const Case cases[] = {
        {"unsigned", Program, "", ""},
        {"altered file", Program + "rm -rf ~\n", signatureOf(Program), ""},
        {"signature of another file", Program, otherSignature, ""},
        {"damaged signature", Program, flipped, ""},
        {"short signature", Program, signatureOf(Program).substr(0, 63), ""},
        {"another key", Program, signatureOf(Program), anotherPublicKey()},
        {"key that is no base64", Program, signatureOf(Program), "not a key!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish("/dl/tessaro.AppImage", c.bytes, c.signature);
        offer(programAddress(), std::string("t-") + c.name + ".AppImage");
        controls.setText(Counter, "0");
        ui.opened.clear();
        check(c.key).checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(ui.opened, std::vector<std::string>{programAddress()});
        EXPECT_EQ(controls.text(Counter), "-1");
    }
    // No key set: nothing is ever started.
    const app::Settings noKey = app::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\n");
    publish("/dl/tessaro.AppImage", Program, signatureOf(Program));
    bool startedAnything = false;
    UpdateCheck(controls, ui, noKey,
                UpdateCheck::Options{.appVersion = "1.0",
                                     .downloadDirectory = directory,
                                     .startProgram = [&](const fs::path&) { return startedAnything = true; }})
        .checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_FALSE(startedAnything);
}

TEST_F(UpdateCheckTest, FileAlreadyThereIsCheckedAndStartedWithoutADownload)
{
    const fs::path target = directory / "tessaro-1.1.AppImage";
    test::writeBytes(target, Program);
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_EQ(downloadRequests(), 0u);
    EXPECT_EQ(ui.boxes, std::vector<Box>{offerBox()});
    EXPECT_EQ(started, std::vector<fs::path>{target});

    // A stale file of that name does not pass for the signed one.
    test::writeBytes(target, "old bytes");
    started.clear();
    controls.setText(Counter, "0");
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ui.opened, std::vector<std::string>{programAddress()});
}

TEST_F(UpdateCheckTest, MenuDownloadsAgainOverAnOldFile)
{
    const fs::path target = directory / "tessaro-1.1.AppImage";
    test::writeBytes(target, "old bytes");
    controls.setText(Counter, "10");
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(downloadRequests(), 1u);
    EXPECT_EQ(test::readBytes(target), Program);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载完成！")}));
    EXPECT_EQ(started, std::vector<fs::path>{target});
    EXPECT_EQ(controls.text(Counter), "10");
}

TEST_F(UpdateCheckTest, FailedDownloadShowsItsCodeAndOpensTheAddress)
{
    const std::string missing = service.url("/dl/gone.AppImage");
    offer(missing);
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载文件失败！错误代码：404")}));
    EXPECT_EQ(ui.opened, std::vector<std::string>{missing});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(controls.text(Counter), "0");
    EXPECT_TRUE(fs::is_empty(directory));

    // A service that cannot be reached gives the HTTP client's code.
    ui.boxes.clear();
    offer("http://127.0.0.1:1/tessaro.AppImage");
    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(ui.boxes.back(), notice("下载文件失败！错误代码：711"));
    EXPECT_TRUE(fs::is_empty(directory));
}

// A name from the reply never writes outside the directory or over the
// program's own files: the address opens in the browser instead.
TEST_F(UpdateCheckTest, RefusesFileNamesThatAreNotBareOrAreTheProgramsOwn)
{
    test::writeBytes(directory / "Config.data", "keep me");
    const std::string names[] = {"Config.data", "Settings.ini", "提示音.mp3", "tessaro", "tessaro-cli",
                                 "../escape.AppImage", "sub/x.AppImage", "..\\x.AppImage", "..", ".", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        offer(programAddress(), name);
        ui.opened.clear();
        check().checkForUpdate(UpdateCheckMode::Menu);
        EXPECT_EQ(ui.opened, std::vector<std::string>{programAddress()});
    }
    EXPECT_EQ(downloadRequests(), 0u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(test::readBytes(directory / "Config.data"), "keep me");
    EXPECT_FALSE(fs::exists(directory.parent_path() / "escape.AppImage"));
    EXPECT_TRUE(updateTarget(directory, "tessaro-1.1.AppImage").has_value());
}

TEST(ProgramStarterTest, StartsAProgramWithoutWaitingForIt)
{
    const fs::path folder = test::makeTempDir("tessaro-start");
    const fs::path program = folder / "new-version";
    test::writeBytes(program, "#!/bin/sh\nsleep 0.2\npwd > started.txt\n");
    EXPECT_FALSE(startProgramDetached(program)); // not yet executable
    ASSERT_TRUE(makeExecutable(program));
    ASSERT_TRUE(startProgramDetached(program));
    // It runs in its own folder.
    for (int i = 0; i < 500 && test::readBytes(folder / "started.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test::readBytes(folder / "started.txt"), fs::canonical(folder).string() + "\n");
    EXPECT_FALSE(startProgramDetached(folder / "missing"));
}

} // namespace
} // namespace tessaro::service
