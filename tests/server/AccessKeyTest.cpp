// Access keys on the service: a machine id's rules change only with the key
// that holds them, feedback needs a key, reading needs one when the
// operator says so, and one key holds a bounded number of machine ids. Each
// refusal is checked in the store afterwards.
#include "RunningService.h"

#include "client/Feedback.h"
#include "client/ServiceAccess.h"
#include "client/ServiceClient.h"
#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"
#include "controls/MainWindowControls.h"
#include "monitor/MonitorUpload.h"
#include "server/store/AccessKeyHash.h"
#include "util/http/HttpClient.h"
#include "util/text/UrlCoding.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaro::server::access_key_test {
namespace {

using test::RunningService;

// A key made in the service's store under `name`; revoked when asked.
std::string addKey(ServiceStore& store, const std::string& name, bool revoked = false)
{
    const std::string key = makeAccessKey().value_or("");
    const std::optional<AccessKeyHash> hash = hashNewAccessKey(key);
    // Only the salt and digest from hashNewAccessKey go into the store alongside the name, never
    // the key itself; the key is returned for the test to send, and both steps must succeed.
    EXPECT_TRUE(hash && store.addAccessKey({name, hash->salt, hash->digest, 1, 0, 0}).valueOr(false));
    if (revoked) {
        // Revoking keeps the record in the store, so requests with this key meet the revoked-key
        // refusal that the log is later checked for.
        EXPECT_TRUE(store.revokeAccessKey(name, 2).valueOr(false));
    }
    return key;
}

std::string bearer(const std::string& key)
{
    // The whole header line is handed to DataOptions.extraHeaders by the callers.
    return "Authorization: Bearer " + key;
}

class AccessKeyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.running()); }

    // Posts one machine's monitor lines as a form, with id as the machine id and jknr as the
    // encoded rule lines; an empty lines string clears that machine's rules. Only the HTTP status
    // is returned.
    int upload(const std::string& machine, const std::string& lines, const std::string& authorization)
    {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = authorization;
        options.bodyText = "id=" + machine + "&jknr=" + util::urlEncode(lines, true, true);
        return util::fetchData(service.root() + "/corvella/scjk.php", options).statusCode;
    }
    std::vector<std::string> wordsOf(const std::string& machine)
    {
        // Reads the store directly, not over HTTP; each rule's first cell holds the words part of
        // the uploaded line, and a failed read counts as no rules.
        std::vector<std::string> words;
        for (const StoredRule& rule : service.store().rulesOf(machine).valueOr({}))
            words.push_back(rule.cells[0]);
        return words;
    }

    RunningService service;
};

TEST_F(AccessKeyTest, OnlyTheKeyThatHoldsAMachineIdChangesItsRules)
{
    const std::string other = addKey(service.store(), "other");
    const std::string gone = addKey(service.store(), "gone", true);
    // The owner's upload makes the service's own key the holder of m1; every attempt below is
    // measured against this.
    ASSERT_EQ(upload("m1", "奶粉<><><><><><>息知|k\r\n", service.authorization()), 200);

    struct Attempt {
        const char* what;
        std::string authorization;
        int status;
    };
    for (const Attempt& attempt : {
             // A key that authenticates but does not hold m1 gets 403; anything that fails to
             // authenticate — missing, revoked, unknown, changed by one added character, or sent
             // under the Basic scheme — gets 401.
             Attempt{"no key", "", 401},
             Attempt{"another key", bearer(other), 403},
             Attempt{"a revoked key", bearer(gone), 401},
             Attempt{"a key nobody made", bearer(*makeAccessKey()), 401},
             Attempt{"the owner's key altered", bearer(service.accessKey() + "0"), 401},
             Attempt{"another scheme", "Authorization: Basic " + service.accessKey(), 401},
         }) {
        // A clear, and a replacement.
        EXPECT_EQ(upload("m1", "", attempt.authorization), attempt.status) << attempt.what;
        EXPECT_EQ(upload("m1", "别的<><><><><><>息知|x\r\n", attempt.authorization), attempt.status) << attempt.what;
        // Both the clear and the replacement are refused, so m1 still holds only the owner's words
        // after each attempt.
        EXPECT_EQ(wordsOf("m1"), std::vector<std::string>{"奶粉"}) << attempt.what;
    }
    // The log names the keys, never shows them.
    const std::string log = service.log();
    EXPECT_NE(log.find("with key other refused: another key holds"), std::string::npos) << log;
    EXPECT_NE(log.find("refused: the revoked key gone"), std::string::npos) << log;
    EXPECT_NE(log.find("refused: no access key"), std::string::npos) << log;
    // Only the text after each key's first four characters is searched for, so a shared leading
    // part may appear; the rest of every key, the owner's included, must never show.
    for (const std::string& key : {other, gone, service.accessKey()})
        EXPECT_EQ(log.find(key.substr(4)), std::string::npos);

    // The owner's clear goes through and leaves m1 with no rules.
    EXPECT_EQ(upload("m1", "", service.authorization()), 200);
    EXPECT_TRUE(wordsOf("m1").empty());
    // A machine id the owner cleared is still its own.
    EXPECT_EQ(upload("m1", "别的<><><><><><>息知|x\r\n", bearer(other)), 403);
    EXPECT_TRUE(wordsOf("m1").empty());
}

TEST_F(AccessKeyTest, ProgramSaysPlainlyWhenTheServiceWantsAKey)
{
    // The headless controls take the main window's place: the machine id box holds m2 and the
    // monitor list holds one active entry, which uploadMonitorList reads.
    controls::HeadlessControlState controls;
    controls.setText(controls::MachineIdBox, "m2");
    monitor::MonitorEntry entry;
    entry.words = "奶粉";
    entry.pushTarget = "息知|k";
    entry.active = true;
    controls.appendRow(controls::MonitorReportList, entry.toRow());
    std::ostringstream out;

    // The settings without ServiceAccessKey.
    settings::Settings keyless = settings::Settings::parse(
        "[Settings]\nServiceHost=" + service.root() + "\nBackupHost=" + service.root()
        + "\nFeedbackHost=" + service.root() + "\nBackupUploadPort=" + std::to_string(service.port()) + "\n");
    // keyless names every service host but sets no ServiceAccessKey, so the program reaches the
    // service without an Authorization header.
    client::ServiceClient program(keyless);
    controls::HeadlessUiDispatcher ui(out, {.inputText = "反馈"});
    // The service's refusal becomes a Failed outcome and a plain message box; the store confirms
    // nothing was written for m2.
    EXPECT_EQ(monitor::uploadMonitorList(controls, ui, program), monitor::UploadOutcome::Failed);
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text, monitor::UploadNeedsKeyMessage);
    EXPECT_TRUE(wordsOf("m2").empty());
    // Feedback without a key is refused the same way: the needs-key text is shown and the feedback
    // count stays 0.
    client::sendFeedback(ui, keyless, "1.0", "BFEBFBFF-000906EA");
    EXPECT_EQ(ui.messageBoxes().back().text, client::FeedbackNeedsKeyText);
    EXPECT_EQ(service.store().counts()->feedback, 0);

    // With the key, both go through; another key's machine id is refused
    // with a message of its own.
    client::ServiceClient keyed(service.clientSettings());
    EXPECT_EQ(monitor::uploadMonitorList(controls, ui, keyed), monitor::UploadOutcome::Uploaded);
    EXPECT_EQ(wordsOf("m2"), std::vector<std::string>{"奶粉"});
    client::sendFeedback(ui, service.clientSettings(), "1.0", "BFEBFBFF-000906EA");
    EXPECT_EQ(ui.messageBoxes().back().title, "发送成功");
    EXPECT_EQ(service.store().counts()->feedback, 1);

    const std::string other = addKey(service.store(), "other");
    // This client carries a valid key that does not hold m2; the program shows its own message for
    // that, distinct from the one for a missing key.
    client::ServiceClient another(settings::Settings::parse("[Settings]\nServiceHost=" + service.root()
                                                            + "\nServiceAccessKey=" + other + "\n"));
    EXPECT_EQ(monitor::uploadMonitorList(controls, ui, another), monitor::UploadOutcome::Failed);
    EXPECT_EQ(ui.messageBoxes().back().text, monitor::UploadKeyRefusedMessage);
    EXPECT_EQ(wordsOf("m2"), std::vector<std::string>{"奶粉"});
}

TEST(AccessKeyBounds, OneKeyHoldsABoundedNumberOfMachineIds)
{
    // At most two machine ids per key: a third new id gets 403, while re-uploading m1, which the
    // key already holds, still succeeds and adds no machine.
    ServiceConfig config;
    config.maxMachinesPerKey = 2;
    RunningService service(config);
    ASSERT_TRUE(service.running());
    const auto upload = [&](const std::string& machine) {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = service.authorization();
        options.bodyText = "id=" + machine + "&jknr=" + util::urlEncode("a<><><><><><>息知|k\r\n", true, true);
        // /tjxx is posted the same form body that the upload helper sends to /corvella/scjk.php.
        const util::DataReply reply = util::fetchData(service.root() + "/tjxx", options);
        return reply.statusCode;
    };
    EXPECT_EQ(upload("m1"), 200);
    EXPECT_EQ(upload("m2"), 200);
    EXPECT_EQ(upload("m3"), 403);
    EXPECT_EQ(upload("m1"), 200);
    EXPECT_EQ(service.store().counts()->machines, 2);
    // The refused id has an empty rule list in the store, not an error.
    EXPECT_TRUE(service.store().rulesOf("m3")->empty());
}

TEST(AccessKeyReading, ReadingNeedsAKeyOnlyWhenTheOperatorSaysSo)
{
    const auto status = [](RunningService& service, const std::string& path, const std::string& authorization) {
        util::DataOptions options;
        options.extraHeaders = authorization;
        return util::fetchData(service.root() + path, options).statusCode;
    };
    RunningService open;
    ASSERT_TRUE(open.running());
    // Without readingNeedsKey, reading the deal data needs no header.
    EXPECT_EQ(status(open, "/corvella/hqxsj.php", ""), 200);

    ServiceConfig config;
    config.readingNeedsKey = true;
    RunningService keyed(config);
    ASSERT_TRUE(keyed.running());
    // Each reading route, query-string forms included, refuses a missing or unknown key with 401
    // and serves the key the service was started with.
    for (const char* path :
         {"/corvella/xip.php", "/corvella/hqxsj.php", "/hqxsj", "/qmtx/gx.php?bb=1.0", "/v1/deals?days=1",
          "/v1/history?link=https%3A%2F%2Fitem.jd.com%2F1.html", "/corvella/zlj.php?url=x&pt=1"}) {
        EXPECT_EQ(status(keyed, path, ""), 401) << path;
        EXPECT_EQ(status(keyed, path, bearer(*makeAccessKey())), 401) << path;
        EXPECT_EQ(status(keyed, path, keyed.authorization()), 200) << path;
    }
    // /healthz stays open to anyone even when reading needs a key.
    EXPECT_EQ(status(keyed, "/healthz", ""), 200);

    // The program sends its key when it reads, so monitoring goes on.
    client::ServiceClient program(keyed.clientSettings());
    // Discovery against the keyed service must yield its deal path, so the program's reads carry
    // the key.
    program.discoverService(client::FallbackSet::BackupHost);
    EXPECT_EQ(program.dealDataAddress(), keyed.root() + "/corvella/hqxsj.php");
}

// The key goes to the service's own hosts alone: never to a deal site, a
// shop or a push service.
TEST(ServiceAccess, TheKeyGoesToTheServicesOwnHostsAlone)
{
    const settings::Settings settings = settings::Settings::parse(
        "[Settings]\nServiceHost=https://svc.example\nBackupHost=http://backup.example:8080\nBackupUploadPort=668\n"
        "FeedbackHost=fb.example\nServiceAccessKey=tsk_abc\n");
    // The key is attached only when scheme, host and port match a configured host: scheme and host
    // compare without case, 443 counts as https's default, BackupHost's host is also accepted on
    // BackupUploadPort, and a FeedbackHost given without a scheme is matched as https.
    for (const char* url :
         {"https://svc.example/corvella/xip.php", "HTTPS://SVC.example:443/x", "http://backup.example:8080/hqxsj",
          "http://backup.example:668/tjxx", "https://fb.example/fk.php?nr=a"})
        EXPECT_EQ(client::serviceAuthorization(settings, url), "Authorization: Bearer tsk_abc") << url;
    // Refused: the service host over plain http or on another port, a host that merely begins with
    // the service name, a push service, a deal site and text that is no URL.
    for (const char* url : {"http://svc.example/x", "https://svc.example:8443/x", "https://svc.example.evil/x",
                            "https://xizhi.qqoq.net/send", "https://search.smzdm.com/?s=a", "not a url"})
        EXPECT_EQ(client::serviceAuthorization(settings, url), "") << url;
    // A third argument lists further origins that also receive the key.
    EXPECT_EQ(client::serviceAuthorization(settings, "https://cdn.example/hqxsj", {"https://cdn.example"}),
              "Authorization: Bearer tsk_abc");
    // A key that would end the header line is never sent.
    const settings::Settings broken =
        settings::Settings::parse("[Settings]\nServiceHost=https://svc.example\nServiceAccessKey=a b\x7f\n");
    // A blank and a DEL byte in the key withhold the header entirely rather than sending part of
    // the key.
    EXPECT_EQ(client::serviceAuthorization(broken, "https://svc.example/x"), "");
}

} // namespace
} // namespace tessaro::server::access_key_test
