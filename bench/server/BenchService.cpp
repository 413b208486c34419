/*
 * Prepares a load test of the standalone service and measures it. Seeded random deals and rules
 * are written into a SQLite store, next to a Settings.ini that points every outside host at a
 * refused loopback port. That data directory is then given to the service binary, started as a
 * child process, and its port is read from the output. runLoad drives it with wrk and parses the
 * report into LoadFigures. Smaller helpers make temporary folders, read /proc status figures,
 * search PATH for programs and take medians.
 */
#include "BenchService.h"

#include "server/store/AccessKeyHash.h"
#include "server/store/SqliteStore.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaro::server::bench {

namespace {

// Word lists the generators pick from uniformly to vary titles, shops and rules.
const char* const Brands[] = {"苹果",   "华为", "小米", "索尼",   "美的", "格力",     "海尔",
                              "联想",   "戴尔", "三星", "飞利浦", "松下", "云南白药", "佳洁士",
                              "蓝月亮", "立白", "安踏", "李宁",   "耐克", "优衣库"};
const char* const Goods[] = {"手机",   "耳机",   "电视",   "空调",   "冰箱",   "笔记本", "显示器", "洗衣机",
                             "平板",   "手表",   "牙膏",   "洗衣液", "纸巾",   "运动鞋", "羽绒服", "电饭煲",
                             "吸尘器", "路由器", "键盘",   "鼠标",   "充电宝", "数据线", "牛奶",   "咖啡",
                             "大米",   "食用油", "洗发水", "沐浴露", "面膜",   "口罩"};
const char* const Qualifiers[] = {"无线", "智能", "家用", "便携", "进口", "大容量", "儿童", "专业", "迷你", "加厚"};
const char* const Shops[] = {"京东自营", "淘宝", "天猫超市", "天猫", "拼多多", "苏宁易购"};
const char* const Sites[] = {"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"};
const char* const Channels[] = {"息知|XZ", "即时达|JSD", "WxPusher|UID_", "电脑端提醒"};
const char* const Praise[] = {"历史低价", "好价", "限时秒杀",     "官方旗舰店", "叠加优惠券",
                              "晒单返现", "包邮", "plus会员专享", "百亿补贴",   "第二件半价"};

// N is deduced from the array, so the index is uniform over 0..N-1.
template <std::size_t N>
const char* pick(std::mt19937& random, const char* const (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::string goods(std::mt19937& random)
{
    return std::string(pick(random, Qualifiers)) + pick(random, Goods);
}

std::string twoDigits(unsigned value)
{
    // twoDigits(7) gives "07" and twoDigits(12) gives "12". Values above 99 keep all their digits.
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

TempFolder::TempFolder(const std::string& prefix)
{
    // mkdtemp replaces the XXXXXX in place. On failure path_ stays empty, and the destructor then
    // removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempFolder::~TempFolder()
{
    if (path_.empty())
        return;
    // Removal errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<monitor::FeedDeal> makeBenchDeals(int count, unsigned seed)
{
    // The same seed gives the same deals for a given standard library.
    std::mt19937 random(seed);
    std::vector<monitor::FeedDeal> deals;
    deals.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        monitor::FeedDeal deal;
        const std::string brand = pick(random, Brands);
        const std::string kind = goods(random);
        // The generation number cycles 1..9: i = 0 gives "第1代" and i = 9 gives "第1代" again.
        deal.title = brand + " " + kind + " 第" + std::to_string(i % 9 + 1) + "代 " + pick(random, Praise) + " "
                   + pick(random, Praise) + " " + goods(random);
        // Prices fall between 9 and 5008 yuan.
        const unsigned yuan = random() % 5000 + 9;
        deal.priceText = std::to_string(yuan) + "元（" + pick(random, Praise) + "）";
        deal.shopText = pick(random, Shops);
        deal.siteText = pick(random, Sites);
        deal.dealLink = "https://www.deals.test/p/" + std::to_string(80000000 + i) + "/";
        deal.directLink = "https://item.shop.test/" + std::to_string(100000000000 + i)
                        + ".html?spm=a1z10.1-c&id=" + std::to_string(random() % 1000000);
        // About one deal in three gets the first coupon, and one in five the second. For yuan =
        // 100 the first coupon reads "满51减11元券|…".
        if (random() % 3 == 0)
            deal.coupons[0] = "满" + std::to_string(yuan / 2 + 1) + "减" + std::to_string(yuan / 10 + 1)
                            + "元券|https://coupon.shop.test/c?activityId=" + std::to_string(random());
        if (random() % 5 == 0)
            deal.coupons[1] = "plus会员券|https://coupon.shop.test/plus?key=" + std::to_string(random());
        deal.description =
            brand + kind + "，" + pick(random, Praise) + "，目前" + deal.shopText + "售价" + std::to_string(yuan + 100)
            + "元，下单立减100元，实付" + std::to_string(yuan) + "元包邮，近期好价。参数：" + goods(random) + "，"
            + goods(random) + "，支持7天无理由退货，需要的朋友可以关注一下。";
        deal.updateText =
            "12-" + twoDigits(random() % 28 + 1) + "+" + twoDigits(random() % 24) + ":" + twoDigits(random() % 60);
        deal.pictureUrl = "https://img.deals.test/ym/" + std::to_string(202400 + i % 12) + "/"
                        + std::to_string(random()) + ".jpg_d250.jpg";
        deals.push_back(std::move(deal));
    }
    return deals;
}

std::vector<StoredRule> makeBenchRules(int machines, int perMachine, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<StoredRule> rules;
    // The product is taken in size_t, so large machine counts don't overflow int.
    rules.reserve(static_cast<std::size_t>(machines) * static_cast<std::size_t>(perMachine));
    for (int machine = 0; machine < machines; ++machine) {
        for (int i = 0; i < perMachine; ++i) {
            StoredRule rule;
            rule.machineId = "machine-" + std::to_string(machine);
            rule.position = i;
            // Most rules name a brand and a kind of goods, some a kind of
            // goods alone; a few also filter words or bound the price.
            std::string words = goods(random);
            // About three rules in four get a brand before the goods words.
            if (random() % 4 != 0)
                words = std::string(pick(random, Brands)) + " " + words;
            const std::string target = pick(random, Channels);
            // Cells 3 and 4 are the price bounds, each present in about a third of rules. Every
            // rule lists all six sites and four shop groups.
            rule.cells = {words,
                          random() % 5 == 0 ? "翻新" : "",
                          random() % 3 == 0 ? "100" : "",
                          random() % 3 == 0 ? "3000" : "",
                          "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值",
                          "京东 淘宝 拼多多 其它",
                          target == "电脑端提醒" ? target : target + std::to_string(machine)};
            rule.pushable = target != "电脑端提醒";
            rules.push_back(std::move(rule));
        }
    }
    return rules;
}

std::string benchSettingsText()
{
    // Port 1 on loopback: connections are refused at once.
    const std::string nowhere = "http://127.0.0.1:1";
    // Every load client comes from loopback: neither the request rate nor the
    // connections per address are capped.
    std::string text = "[Settings]\nRequestsPerMinute=0\nMaxConnectionsPerAddress=0\n";
    // Every site, suggestion and push host points at the refused port, so the service never waits
    // on the outside.
    for (const char* key :
         {"ShenmezhidemaiHost", "BaicaioHost", "MeidebiHost", "ManmanbuyHost", "ZhizhizhiHost", "JuchaozhiHost",
          "SuggestionHost", "XizhiBaseAddress", "JishidaBaseAddress", "WxPusherBaseAddress"})
        text += std::string(key) + "=" + nowhere + "\n";
    return text;
}

std::string fillStore(const std::filesystem::path& dataDirectory, const std::vector<monitor::FeedDeal>& deals,
                      const std::vector<StoredRule>& rules)
{
    auto opened = SqliteStore::open(dataDirectory / "service.db");
    if (!opened)
        return opened.error();
    ServiceStore& store = *opened.value();
    constexpr std::size_t Batch = 100;
    // Seen over the last hours, a minute a batch: the service deletes deals
    // older than their retention when it starts.
    const auto wallNow =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    // Stamps start batches+1 minutes back. For example, 1000 deals make 10 batches: the first
    // starts 11 minutes ago and the last is stamped 2 minutes ago.
    StoreTime now = wallNow.count() - static_cast<StoreTime>((deals.size() / Batch + 1) * 60'000);
    for (std::size_t first = 0; first < deals.size(); first += Batch) {
        // The last batch may be shorter than 100.
        const auto end = deals.begin() + static_cast<std::ptrdiff_t>(std::min(deals.size(), first + Batch));
        const std::vector<monitor::FeedDeal> batch(deals.begin() + static_cast<std::ptrdiff_t>(first), end);
        if (const auto added = store.addDeals(batch, now); !added)
            return added.error();
        now += 60'000;
    }
    // Rules of one machine must be contiguous, as makeBenchRules produces them. A machine split
    // into two runs would be passed in two separate replaceRules calls.
    std::size_t first = 0;
    while (first < rules.size()) {
        std::size_t end = first;
        while (end < rules.size() && rules[end].machineId == rules[first].machineId)
            ++end;
        const std::vector<StoredRule> machineRules(rules.begin() + static_cast<std::ptrdiff_t>(first),
                                                   rules.begin() + static_cast<std::ptrdiff_t>(end));
        if (const auto replaced = store.replaceRules(rules[first].machineId, machineRules); !replaced)
            return replaced.error();
        first = end;
    }
    std::ofstream settings(dataDirectory / "Settings.ini");
    settings << benchSettingsText();
    // An empty string means success. Any other value is the error text.
    return settings.good() ? std::string() : "cannot write Settings.ini";
}

std::string addAccessKey(const std::filesystem::path& dataDirectory, const std::string& name)
{
    auto opened = SqliteStore::open(dataDirectory / "service.db");
    // Failure to make the key, hash it, open the store or add the key all return an empty string.
    const std::optional<std::string> key = makeAccessKey();
    const std::optional<AccessKeyHash> hash = key ? hashNewAccessKey(*key) : std::nullopt;
    if (!opened || !hash || !opened.value()->addAccessKey({name, hash->salt, hash->digest, 1, 0, 0}).valueOr(false))
        return {};
    return *key;
}

StandaloneService::StandaloneService(const std::filesystem::path& dataDirectory)
    : process_(std::make_unique<tessaro::test::ChildProcess>(
        TESSARO_SERVICE_PATH,
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--data-dir", dataDirectory.string()}))
{
    // Port 0 lets the system choose a port, which is then read back from the service's output.
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms for up to 30 s, and stops early if the child ends. Without a match, port_
    // keeps its initial value.
    while (process_->started() && !process_->hasEnded() && std::chrono::steady_clock::now() < limit) {
        const std::string text = process_->output();
        std::smatch found;
        if (std::regex_search(text, found, listening)) {
            port_ = std::stoi(found[1].str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

StandaloneService::~StandaloneService()
{
    process_->stop(std::chrono::seconds(10));
}

std::optional<std::string> loopbackGet(int port, const std::string& path)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(30));
    const httplib::Result result = client.Get(path);
    // Transport failures and every status other than 200 give nullopt.
    if (!result || result->status != 200)
        return std::nullopt;
    return result->body;
}

long statusKilobytes(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmRSS:   12345 kB" yields 12345, since strtol skips the spaces and stops
        // at "kB". A missing field or unreadable file gives -1.
        if (line.starts_with(field + ":"))
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

std::string findProgram(const std::string& program)
{
    // PATH is searched first, then the fixed system directories, in order.
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    path += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/local/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        // When no colon remains, find returns npos and the min clamps it to the end of the string.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::filesystem::path candidate = std::filesystem::path(path.substr(start, end - start)) / program;
        // Empty segments, as from "::", are skipped rather than looked up in the current
        // directory.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        // After the last segment, start becomes size+1 and the loop ends.
        start = end + 1;
    }
    return {};
}

namespace {

long sumOfNumbers(const std::string& text)
{
    long sum = 0;
    // Adds every integer in the text, so "connect 0, read 3, write 0, timeout 12" gives 15.
    const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        sum += std::stol(it->str());
    return sum;
}

} // namespace

LoadFigures runLoad(const std::string& wrk, const std::string& url, int clients, int seconds,
                    const std::string& header)
{
    // Two wrk threads share `clients` connections, and each request times out after 10 s.
    std::vector<std::string> args{"-t2", "-c" + std::to_string(clients), "-d" + std::to_string(seconds) + "s",
                                  "--timeout", "10s"};
    if (!header.empty())
        args.insert(args.end(), {"-H", header});
    args.push_back(url);
    const tessaro::test::ChildResult result = tessaro::test::runChild(wrk, args);
    LoadFigures figures;
    std::smatch found;
    // A failed run leaves ran false and the figures at their defaults, and prints wrk's output.
    if (result.exitCode != 0 || !std::regex_search(result.out, found, std::regex("Requests/sec:\\s*([0-9.]+)"))) {
        std::cerr << "wrk failed on " << url << ":\n" << result.out << result.err;
        return figures;
    }
    figures.ran = true;
    figures.requestsPerSecond = std::stod(found[1].str());
    if (std::regex_search(result.out, found, std::regex("Latency\\s+(\\S+)")))
        figures.latency = found[1].str();
    if (std::regex_search(result.out, found, std::regex("Transfer/sec:\\s*(\\S+)")))
        figures.transfer = found[1].str();
    // Failures add the non-2xx/3xx count to the sum of all socket error counts.
    if (std::regex_search(result.out, found, std::regex("Non-2xx or 3xx responses:\\s*([0-9]+)")))
        figures.failures += std::stol(found[1].str());
    if (std::regex_search(result.out, found, std::regex("Socket errors:([^\\n]*)")))
        figures.failures += sumOfNumbers(found[1].str());
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values, so {1,2,3,4} gives 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace tessaro::server::bench
