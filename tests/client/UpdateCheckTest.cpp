// The update check against a loopback copy of our service, which
// also publishes a signed download.
#include "controls/MainWindowControls.h"
#include "client/UpdateCheck.h"

#include "controls/HeadlessControlState.h"
#include "settings/Settings.h"
#include "client/ProgramStarter.h"
#include "client/UpdateDescription.h"
#include "client/UpdateTarget.h"
#include "util/text/UrlCoding.h"

#include "support/FileBytes.h"
#include "support/LoopbackServer.h"
#include "support/QuietUiDispatcher.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::client::update_check_test {
namespace {

using controls::MessageBoxAnswer;
using controls::MessageBoxButtons;
namespace fs = std::filesystem;

// Names of controls that the update check reads and writes in the headless control state.
constexpr const char* Counter = controls::UpdateNoticeCountBox;
constexpr const char* Browser = controls::ProductListWebBrowser;
// Bytes served as the new build. Their SHA-256 goes into the signed description, so any other
// served bytes fail the hash check.
const std::string Program = "#!/bin/sh\necho new version\n";
const std::string ProgramPath = "/dl/tessaro.AppImage";
// Exact text of the notice expected whenever the download cannot be verified; it is compared byte
// for byte.
constexpr const char* Unverified = "无法验证新版本的文件，已拒绝：签名、文件名或版本不符。将在浏览器中打开下载地址。";

// One shown message box. operator== lets whole sequences be compared, and operator<< makes gtest
// print title and text in failures.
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
        // Every box is recorded before it is answered, so boxes answered by the default OK are
        // counted too.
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

// sodium_base64_encoded_len counts a terminating NUL, which the resize removes so the string holds
// only base64 characters, with padding (original variant).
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
        // sodium_init must succeed before the key pair is made. A fresh pair per test means only
        // signatures from this fixture's secret key verify against the key given in the settings.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
        // Server handlers run on the server's threads, so the reply and the published map are read
        // under the same mutex the test thread writes them with.
        service.route("/qmtx/gx.php", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(reply, "text/html; charset=utf-8");
        });
        // Serves whatever publishFile or publishDescription put at the request path. Any other
        // path under /dl gets 404 with no body, which the failed-download test relies on.
        service.route("/dl/.*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            const auto file = published.find(request.path);
            if (file == published.end()) {
                response.status = 404;
                return;
            }
            response.set_content(file->second, "application/octet-stream");
        });
        // The default setup is the good case: the program plus a signed description for version
        // 1.1 under the name offer() uses by default.
        publishFile(ProgramPath, Program);
        publishDescription(ProgramPath, describe("1.1", "tessaro-1.1.AppImage", Program));
    }

    std::string signatureOf(const std::string& bytes) const
    {
        // crypto_sign_detached writes a raw crypto_sign_BYTES-long Ed25519 signature (64 bytes).
        // It is published raw, not base64, and the "short signature" case cuts it to 63.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secretKey.data());
        return signature;
    }

    static std::string describe(const std::string& version, const std::string& name, const std::string& bytes)
    {
        return updateDescriptionText({.version = version, .fileName = name, .sha256 = sha256Hex(bytes)});
    }

    void publishFile(const std::string& path, const std::string& bytes)
    {
        std::lock_guard lock(mutex);
        published[path] = bytes;
    }

    // The description of the file at `path` and its signature beside it;
    // signed by the test's key unless another signature is given, unsigned
    // when that is empty.
    void publishDescription(const std::string& path, const std::string& text,
                            std::optional<std::string> signature = std::nullopt)
    {
        // Removing the old .sig before writing means an empty signature leaves the description
        // truly unsigned, instead of keeping an earlier valid signature.
        const std::string bytes = signature ? *signature : signatureOf(text);
        std::lock_guard lock(mutex);
        published[path + ".release"] = text;
        published.erase(path + ".release.sig");
        if (!bytes.empty())
            published[path + ".release.sig"] = bytes;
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

    // Absolute address of the published program on the loopback server.
    std::string programAddress() const { return service.url(ProgramPath); }

    std::size_t downloadRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.path == ProgramPath ? 1 : 0;
        return count;
    }

    UpdateCheck check(std::string key = "")
    {
        // An empty key means the fixture's own public key. Any other text is passed through
        // unchanged, even text that is not base64.
        if (key.empty())
            key = base64(publicKey.data(), publicKey.size());
        const settings::Settings settings = settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl()
                                                                      + "\nUpdatePublicKey=" + key + "\n");
        // Each call builds a new UpdateCheck over the same controls and ui, so only the counter
        // control carries state from one check to the next.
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
                               .endProgram = [this] { ++ended; },
                           });
    }

    static std::string anotherPublicKey()
    {
        // A valid key from a fresh pair whose secret is thrown away, so nothing signed in the test
        // verifies against it.
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
        crypto_sign_keypair(key.data(), secret.data());
        return base64(key.data(), key.size());
    }

    // The offer box shows the notes text from offer() with OK and Cancel; the RecordingUi default
    // answer OK accepts it.
    static Box offerBox() { return {"新功能", "发现新版本，是否下载？", MessageBoxButtons::OkCancel}; }
    static Box notice(const std::string& text) { return {text, "", MessageBoxButtons::Ok}; }

    test::LoopbackServer service;
    // Guards reply and published, which the server's handler threads read while the test thread
    // changes them.
    std::mutex mutex;
    std::string reply;
    std::map<std::string, std::string> published;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    // A fresh temp folder per test serves as the download and data directory.
    fs::path directory = test::makeTempDir("tessaro-update");
    controls::HeadlessControlState controls;
    RecordingUi ui;
    std::vector<std::string> startPages;
    std::vector<fs::path> started;
    int ended = 0;
};

TEST_F(UpdateCheckTest, AsksWithTheVersionAndTheEncodedMachineId)
{
    controls.setText(controls::MachineIdBox, "BFEBFBFF-000906EA 盘/1&x=中");
    check().checkForUpdate(UpdateCheckMode::StartUp);
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.lastRequest().method, "GET");
    // The machine id is form-encoded into imei: the space becomes '+', '/', '&' and '=' are
    // escaped, non-ASCII becomes UTF-8 escapes, and '-' is kept. bb carries appVersion.
    EXPECT_EQ(service.lastRequest().target,
              "/qmtx/gx.php?bb=1.0&lx=qm&imei=BFEBFBFF-000906EA+%E7%9B%98%2F1%26x%3D%E4%B8%AD");
}

TEST(UpdateVersionTest, ComparesVersionsAsDecimalNumbers)
{
    struct Case {
        const char* offered;
        bool newer;
    };
    // The versions are read as decimal numbers: "1.10" is 1.1, so it is newer than 1.0. A
    // difference of 1e-8 counts as equal while 1e-6 counts as newer. Surrounding blanks and a
    // trailing suffix ("1.5beta") still read as 1.5. Empty text, letters, a leading "v", "inf",
    // "nan", exponent form and negatives never count as newer.
    const Case cases[] = {
        {"1.1", true},         {"1.0", false},     {"1", false},      {"0.9", false}, {"2", true},    {"1.10", true},
        {"1.00000001", false}, {"1.000001", true}, {"", false},       {"abc", false}, {"v2", false},  {"inf", false},
        {"nan", false},        {" 1.5 ", true},    {"1.5beta", true}, {"-3", false},  {"1e5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.offered, "1.0"), c.newer) << '"' << c.offered << '"';
    // Not dotted parts: 1.10 is 1.1, below 1.9.
    EXPECT_FALSE(isNewerVersion("1.10", "1.9"));
    EXPECT_TRUE(isNewerVersion("1.9", "1.10"));
}

TEST_F(UpdateCheckTest, NoNewerVersionIsReportedFromTheMenuOnly)
{
    // An empty reply is treated like a reply offering the same or an older version.
    for (const std::string& text : {std::string("<版本>1.0</版本>"), std::string("<版本>0.9</版本>"), std::string()}) {
        serviceReplies(text);
        ui.boxes.clear();
        check().checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_TRUE(ui.boxes.empty()) << text;
        // Only the menu check reports that there is no update; the start-up check stays silent.
        check().checkForUpdate(UpdateCheckMode::Menu);
        EXPECT_EQ(ui.boxes, (std::vector<Box>{{"未发现新版本！", "已是最新版", MessageBoxButtons::Ok}})) << text;
    }
    // No offer was accepted or cancelled, so the counter reads "0" afterwards.
    EXPECT_EQ(controls.text(Counter), "0");
}

TEST_F(UpdateCheckTest, UnreachableServiceLooksLikeNoUpdate)
{
    const settings::Settings settings = settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\n");
    // Only appVersion is given, since no download or start can happen when the service cannot be
    // reached.
    UpdateCheck unreachable(controls, ui, settings, UpdateCheck::Options{.appVersion = "1.0"});
    unreachable.checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_TRUE(ui.boxes.empty());
    // A failed request is reported exactly like "no newer version".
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
    // Showing the start page also moves the product-list browser back to left 0 from 2000.
    EXPECT_EQ(controls.left(Browser), 0);

    ui.boxes.clear();
    check().checkForUpdate(UpdateCheckMode::Menu);
    // In menu mode the message comes first, then the "no newer version" box, because the reply
    // offers no version.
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
    // Cancelling at start-up sets the counter to "10". The address is not opened.
    EXPECT_EQ(controls.text(Counter), "10");
    EXPECT_TRUE(ui.opened.empty());

    ui.boxes.clear();
    check().checkForUpdate(UpdateCheckMode::StartUp);
    // A positive counter suppresses the start-up offer and is left as it was.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(controls.text(Counter), "10");

    // The menu ignores the counter: it offers, and the default OK opens the page.
    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(ui.boxes, std::vector<Box>{offerBox()});
    EXPECT_EQ(ui.opened, std::vector<std::string>{"https://x.test/new.html"});
    EXPECT_EQ(controls.text(Counter), "10");

    // " 3" with a leading blank is still read as positive, so it too keeps the start-up quiet.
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
    // Accepting counts down by one: "0" to "-1" and "-1" to "-2". Empty text is read as 0 and
    // gives "-1".
    for (const auto& [before, after] : {std::pair{"0", "-1"}, std::pair{"-1", "-2"}, std::pair{"", "-1"}}) {
        controls.setText(Counter, before);
        ui.opened.clear();
        check().checkForUpdate(UpdateCheckMode::StartUp);
        EXPECT_EQ(ui.opened, std::vector<std::string>{"https://x.test/new.html"});
        EXPECT_EQ(controls.text(Counter), after) << before;
    }
    // A web-page address is opened in the browser and never downloaded.
    EXPECT_EQ(downloadRequests(), 0u);
}

// Every file of a folder, hidden ones included, with its bytes and mode.
std::map<std::string, std::pair<std::string, fs::perms>> folderContents(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::perms>> contents;
    // directory_iterator lists dot files but not "." or "..", and does not descend into
    // subfolders. Comparing maps catches changed bytes, added or removed files, and mode changes.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = {test::readBytes(entry.path()), entry.status().permissions()};
    return contents;
}

TEST_F(UpdateCheckTest, SignedDownloadLandsUnderItsNameAndReplacesTheRunningProgram)
{
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::StartUp);

    // The file is saved under the reply's name, which matches the signed description.
    const fs::path target = directory / "tessaro-1.1.AppImage";
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载完成！")}));
    EXPECT_EQ(test::readBytes(target), Program);
    // Private to its owner, and runnable.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all);
    EXPECT_EQ(started, std::vector<fs::path>{target});
    // After starting the new build, the check ends the current program exactly once.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(ui.opened.empty());
    // A successful download counts as an accepted offer, so the counter goes from "0" to "-1".
    EXPECT_EQ(controls.text(Counter), "-1");
    // Only the file itself is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
}

// Hostile or broken replies: none changes, adds or removes any file in the
// data directory, nothing starts, the user is told the file could not be
// verified, and then the address opens.
TEST_F(UpdateCheckTest, HostileRepliesChangeNothingInTheDataDirectory)
{
    const std::string good = "tessaro-1.1.AppImage";
    // The running program comes as an AppImage of this name.
    ASSERT_EQ(setenv("APPIMAGE", "/opt/apps/Tessaro-1.0.AppImage", 1), 0);
    struct Case {
        const char* what;
        std::string name;                     // <名字> of the reply
        std::string served;                   // the bytes behind the address
        std::string description;              // the published description
        std::optional<std::string> signature; // of the description; the test key's when unset
        std::string key;                      // UpdatePublicKey; the test key when empty
    };
    const auto describedAs = [&](const std::string& name) { return describe("1.1", name, Program); };
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> otherKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> otherSecret{};
    crypto_sign_keypair(otherKey.data(), otherSecret.data());
    std::string foreignSignature(crypto_sign_BYTES, '\0');
    const std::string goodText = describedAs(good);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(foreignSignature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(goodText.data()), goodText.size(), otherSecret.data());
    std::string damaged = signatureOf(goodText);
    // Flipping one bit of byte 10 leaves a signature of the right length that no longer verifies.
    damaged[10] = static_cast<char>(damaged[10] ^ 1);

    // Name cases clash, ignoring case, with files already in the directory or the running
    // AppImage, or leave the folder through "/", "\\" or "..", or are empty, hidden, contain a
    // blank, are non-ASCII, or lack the AppImage ending. The other cases break the signature, the
    // key, the hash, the signed name, the signed version or the exact text form. "no description
    // form" differs from the good text only by CRLF line ends.
    const Case cases[] = {
        {"existing own file", "Config.data", Program, describedAs("Config.data"), {}, ""},
        {"own file in another case", "config.DATA", Program, describedAs("config.DATA"), {}, ""},
        {"settings", "SETTINGS.INI", Program, describedAs("SETTINGS.INI"), {}, ""},
        {"kept-aside config", "Config.data.unreadable", Program, describedAs("Config.data.unreadable"), {}, ""},
        {"alert sound", "提示音.mp3", Program, describedAs("提示音.mp3"), {}, ""},
        {"running AppImage", "tessaro-1.0.appimage", Program, describedAs("tessaro-1.0.appimage"), {}, ""},
        {"running AppImage in another case",
         "TESSARO-1.0.AppImage",
         Program,
         describedAs("TESSARO-1.0.AppImage"),
         {},
         ""},
        {"parent folder", "../escape.AppImage", Program, describedAs("../escape.AppImage"), {}, ""},
        {"sub folder", "sub/x.AppImage", Program, describedAs("sub/x.AppImage"), {}, ""},
        {"backslash", "..\\x.AppImage", Program, describedAs("..\\x.AppImage"), {}, ""},
        {"dot dot", "..", Program, describedAs(".."), {}, ""},
        {"empty", "", Program, describedAs(""), {}, ""},
        {"hidden", ".x.AppImage", Program, describedAs(".x.AppImage"), {}, ""},
        {"blank in name", "a b.AppImage", Program, describedAs("a b.AppImage"), {}, ""},
        {"not ASCII", "新版.AppImage", Program, describedAs("新版.AppImage"), {}, ""},
        {"no AppImage", "tessaro-1.1", Program, describedAs("tessaro-1.1"), {}, ""},
        {"unsigned", good, Program, goodText, std::string(), ""},
        {"altered bytes", good, Program + "rm -rf ~\n", goodText, {}, ""},
        {"damaged signature", good, Program, goodText, damaged, ""},
        {"short signature", good, Program, goodText, signatureOf(goodText).substr(0, 63), ""},
        {"signature by another key", good, Program, goodText, foreignSignature, ""},
        {"signature of another text", good, Program, goodText, signatureOf(describedAs("other.AppImage")), ""},
        {"signed for another name", good, Program, describedAs("other.AppImage"), {}, ""},
        {"signed older version", good, Program, describe("0.9", good, Program), {}, ""},
        {"signed version not newer", good, Program, describe("1.0", good, Program), {}, ""},
        {"no description form", good, Program, "1.1\r\n" + good + "\r\n" + sha256Hex(Program) + "\r\n", {}, ""},
        {"another key set", good, Program, goodText, {}, anotherPublicKey()},
        {"key that is no base64", good, Program, goodText, {}, "not a key!"},
    };

    // Files that a rejected name could overwrite. Their snapshot must be unchanged after every
    // case.
    test::writeBytes(directory / "Config.data", "[Set]\n编辑框识别id=keep\n");
    test::writeBytes(directory / "Config.data.unreadable", "kept aside");
    test::writeBytes(directory / "Settings.ini", "[Settings]\n");
    test::writeBytes(directory / "提示音.mp3", "sound");
    test::writeBytes(directory / "Tessaro-1.0.AppImage", "running build");
    test::writeBytes(directory / good, "an older download");
    const auto before = folderContents(directory);

    for (const Case& c : cases) {
        for (const UpdateCheckMode mode : {UpdateCheckMode::StartUp, UpdateCheckMode::Menu}) {
            SCOPED_TRACE(std::string(c.what) + (mode == UpdateCheckMode::Menu ? " (menu)" : " (start-up)"));
            publishFile(ProgramPath, c.served);
            publishDescription(ProgramPath, c.description, c.signature);
            offer(programAddress(), c.name);
            // Reset to "0" each round so the start-up mode still offers and reaches the download
            // step.
            controls.setText(Counter, "0");
            ui.boxes.clear();
            ui.opened.clear();
            check(c.key).checkForUpdate(mode);
            EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice(Unverified)}));
            EXPECT_EQ(ui.opened, std::vector<std::string>{programAddress()});
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(ended, 0);
            // Comparing contents and modes shows that no case wrote, renamed, deleted or re-moded
            // anything, even temporarily left files.
            EXPECT_EQ(folderContents(directory), before);
        }
    }
    // Only EXPECTs run inside the loop, so this always runs and the variable does not reach later
    // tests.
    unsetenv("APPIMAGE");
    // The path-escaping names would have landed in the parent folder, so that folder is checked
    // too.
    EXPECT_FALSE(fs::exists(directory.parent_path() / "escape.AppImage"));
    EXPECT_FALSE(fs::exists(directory.parent_path() / "x.AppImage"));

    // No key set: nothing is ever saved or started.
    publishFile(ProgramPath, Program);
    publishDescription(ProgramPath, goodText);
    offer(programAddress());
    // The settings carry no UpdatePublicKey, so even a correctly signed description cannot be
    // verified.
    const settings::Settings noKey = settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\n");
    bool startedAnything = false;
    UpdateCheck(controls, ui, noKey,
                UpdateCheck::Options{.appVersion = "1.0",
                                     .downloadDirectory = directory,
                                     .startProgram = [&](const fs::path&) { return startedAnything = true; }})
        .checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_FALSE(startedAnything);
    EXPECT_EQ(ui.boxes.back(), notice(Unverified));
    EXPECT_EQ(folderContents(directory), before);
}

TEST_F(UpdateCheckTest, FileAlreadyThereIsCheckedAndStartedWithoutADownload)
{
    const fs::path target = directory / "tessaro-1.1.AppImage";
    // A file with the right bytes is already present under the offered name.
    test::writeBytes(target, Program);
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::StartUp);
    // It is checked against the signed description and started with no download, so no "download
    // complete" notice follows the offer.
    EXPECT_EQ(downloadRequests(), 0u);
    EXPECT_EQ(ui.boxes, std::vector<Box>{offerBox()});
    EXPECT_EQ(started, std::vector<fs::path>{target});
    EXPECT_EQ(ended, 1);

    // A link of that name is not taken for the signed file, even when it
    // points at it.
    fs::rename(target, directory / "elsewhere");
    // Replaced by a link to the same bytes. The link is neither followed nor replaced: the check
    // refuses and leaves it in place.
    fs::create_symlink(directory / "elsewhere", target);
    started.clear();
    ui.boxes.clear();
    controls.setText(Counter, "0");
    check().checkForUpdate(UpdateCheckMode::StartUp);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ui.boxes.back(), notice(Unverified));
    EXPECT_TRUE(fs::is_symlink(target));
}

TEST_F(UpdateCheckTest, MenuDownloadsAgainOverAnOldFile)
{
    const fs::path target = directory / "tessaro-1.1.AppImage";
    // Bytes that do not match the signed hash, so the menu fetches the file again and overwrites
    // them.
    test::writeBytes(target, "old bytes");
    controls.setText(Counter, "10");
    offer(programAddress());
    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(downloadRequests(), 1u);
    EXPECT_EQ(test::readBytes(target), Program);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载完成！")}));
    EXPECT_EQ(started, std::vector<fs::path>{target});
    // A menu check never changes the counter, even when it downloads.
    EXPECT_EQ(controls.text(Counter), "10");
}

TEST_F(UpdateCheckTest, FailedDownloadShowsItsCodeAndOpensTheAddress)
{
    const std::string missing = service.url("/dl/gone.AppImage");
    offer(missing);
    check().checkForUpdate(UpdateCheckMode::StartUp);
    // The HTTP status is shown as the error code and the address opens instead.
    EXPECT_EQ(ui.boxes, (std::vector<Box>{offerBox(), notice("下载文件失败！错误代码：404")}));
    EXPECT_EQ(ui.opened, std::vector<std::string>{missing});
    EXPECT_TRUE(started.empty());
    // A failed download does not count down, so the counter stays "0".
    EXPECT_EQ(controls.text(Counter), "0");
    // No partial or empty file is left behind.
    EXPECT_TRUE(fs::is_empty(directory));

    // Described and signed, but the file itself is missing.
    publishDescription("/dl/gone.AppImage", describe("1.1", "tessaro-1.1.AppImage", Program));
    ui.boxes.clear();
    check().checkForUpdate(UpdateCheckMode::Menu);
    EXPECT_EQ(ui.boxes.back(), notice("下载文件失败！错误代码：404"));
    EXPECT_TRUE(fs::is_empty(directory));

    // A service that cannot be reached gives the HTTP client's code.
    ui.boxes.clear();
    offer("http://127.0.0.1:1/tessaro.AppImage");
    check().checkForUpdate(UpdateCheckMode::Menu);
    // With no HTTP status, the code shown is the HTTP client's own error value.
    EXPECT_EQ(ui.boxes.back(), notice("下载文件失败！错误代码：711"));
    EXPECT_TRUE(fs::is_empty(directory));
}

TEST(UpdateDescriptionTest, ReadsOnlyTheExactSignedForm)
{
    const std::string digest = sha256Hex("abc");
    EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The exact form is three lines, each ending in "\n": version, file name and SHA-256 as
    // lowercase hex. updateDescriptionText writes the same form back.
    const auto parsed = parseUpdateDescription("1.1\ntessaro-1.1.AppImage\n" + digest + "\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, "1.1");
    EXPECT_EQ(parsed->fileName, "tessaro-1.1.AppImage");
    EXPECT_EQ(parsed->sha256, digest);
    EXPECT_EQ(updateDescriptionText(*parsed), "1.1\ntessaro-1.1.AppImage\n" + digest + "\n");

    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Rejected in order: no final newline, an extra line, an empty name, upper-case hex, a
    // 63-character digest, and empty text.
    for (const std::string& text :
         {"1.1\nx.AppImage\n" + digest, "1.1\nx.AppImage\n" + digest + "\nmore\n", "1.1\n\n" + digest + "\n",
          "1.1\nx.AppImage\n" + upper + "\n", "1.1\nx.AppImage\n" + digest.substr(1) + "\n", std::string()})
        EXPECT_FALSE(parseUpdateDescription(text)) << text;
}

TEST(ProgramStarterTest, StartsAProgramWithoutWaitingForIt)
{
    const fs::path folder = test::makeTempDir("tessaro-start");
    const fs::path program = folder / "new-version";
    test::writeBytes(program, "#!/bin/sh\nsleep 0.2\npwd > started.txt\n");
    // A file without execute permission is not started, and the call returns false.
    EXPECT_FALSE(startProgramDetached(program)); // not yet executable
    ASSERT_TRUE(makeExecutable(program));
    ASSERT_TRUE(startProgramDetached(program));
    // It runs in its own folder.
    for (int i = 0; i < 500 && test::readBytes(folder / "started.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // pwd writes started.txt into the working directory, so finding it in the program's folder
    // shows the program runs there.
    EXPECT_EQ(test::readBytes(folder / "started.txt"), fs::canonical(folder).string() + "\n");
    // A missing program gives false.
    EXPECT_FALSE(startProgramDetached(folder / "missing"));
}

} // namespace
} // namespace tessaro::client::update_check_test
