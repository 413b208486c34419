// Figures for the text helpers on a page shaped like a deal site's result
// page: cutting the entries out with markers, running scraper patterns over
// the whole page, and the charset and URL codecs as side figures.
#include "util/text/Charset.h"
#include "util/text/RegexMatcher.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tessaro::util;

// Number of list entries on the page; BM_CutResultPage reports an error unless its cut finds
// exactly this many, and BM_RegexPricePerEntry runs its pattern this many times per iteration.
constexpr int EntryCount = 150;

// Picked by i % 4, so entry i and entry i + 4 share a title.
const char* const Titles[] = {
    "好奇 Huggies 金装 婴儿纸尿裤 L号 120片 超薄透气 尿不湿",
    "帮宝适 一级帮 拉拉裤 XL 84片 日本进口 轻薄干爽",
    "花王 Merries 妙而舒 纸尿裤 M64片 柔软亲肤 婴儿尿不湿",
    "大王 GOO.N 天使系列 婴儿纸尿裤 S号 76片 新生儿可用",
};
// Also picked by i % 4, so each title always appears with the same shop.
const char* const Shops[] = {"天猫超市", "京东", "拼多多", "淘宝"};

// Builds one list entry of the result page around an id of 10,000,000 + 37 i (entry 2 gets
// 10000074), with the markers BM_CutResultPage cuts by: feed-block-title, z-highlight,
// feed-block-descripe-top, feed-block-extras and feed-link-btn.
std::string makeEntry(int i)
{
    const std::string id = std::to_string(10'000'000 + i * 37);
    const std::string link = "https://www.deals.example/p/" + id + "/";
    std::string e;
    // BM_CutResultPage splits the list on this opening tag text, so any change to it changes the
    // entry count it checks.
    e += "<li class=\"feed-row-wide\" articleid=\"3_" + id + "\" timesort=\"17050" + std::to_string(i) + "\">\n";
    e += "  <div class=\"z-feed-img\">\n    <a href=\"" + link
       + "\" target=\"_blank\" onclick=\"dataLayer.push({'event':'click','position':" + std::to_string(i)
       + "})\">\n      <img src=\"https://qny.pics.example/202401/12/" + id + ".jpg_a200.jpg\" alt=\"" + Titles[i % 4]
       + "\" />\n    </a>\n  </div>\n";
    // The price text is "¥" followed by 12 + i and ".50起", so entry 3 shows ¥15.50起.
    e += "  <div class=\"z-feed-content\">\n    <h5 class=\"feed-block-title\">\n      <a href=\"" + link
       + "\" target=\"_blank\" title=\"" + Titles[i % 4] + "\">" + Titles[i % 4] + "</a>\n      <a href=\"" + link
       + "\"><div class=\"z-highlight\"> ¥" + std::to_string(12 + i) + ".50起 </div></a>\n    </h5>\n";
    // The description ends at the first </div>, which is where the cut of its text stops.
    e += "    <div class=\"feed-block-descripe\">\n      <div class=\"feed-block-descripe-top\">"
         "京东商城目前售价"
       + std::to_string(99 + i) + "元，下单立减20元，叠加满199减100元店铺券，实付低至" + std::to_string(12 + i)
       + ".5元包邮，折合每片约0.1元，近期好价，需要的朋友可以关注一下。"
         "　尺码齐全，新生儿到大童都可选，囤货正当时。</div>\n"
         "      <a class=\"coupon\" href=\"https://coupon.example/get?id="
       + id + "\">满199减100券</a>\n    </div>\n";
    e += "    <div class=\"z-feed-foot\">\n      <div class=\"z-feed-foot-l\">\n"
         "        <a class=\"z-group-data\" href=\""
       + link + "#comments\"><i class=\"icon-comment\"></i><span>" + std::to_string(i * 3 % 97)
       + "</span></a>\n        <span class=\"price-btn-up\"><i class=\"icon-zhi\"></i>"
         "<span class=\"unvoted-wrap\"><span>"
       + std::to_string(i * 7 % 311) + "</span></span></span>\n      </div>\n";
    // The minute is 10 + i % 50, always two digits. The shop sits in a nested span closed by
    // "</span></span>", the end marker of the extras cut.
    e += "      <div class=\"z-feed-foot-r\">\n        <span class=\"feed-block-extras\">01-12 08:"
       + std::to_string(10 + i % 50) + "<span>" + Shops[i % 4]
       + "</span></span>\n        <div class=\"feed-link-btn\"><a href=\"https://go.deals.example/link/" + id
       + "/0/\" target=\"_blank\" rel=\"nofollow\">直达链接</a></div>\n      </div>\n    </div>\n  </div>\n</li>\n";
    return e;
}

// Built once on first call and shared by every benchmark, so page building is never timed.
const std::string& resultPage()
{
    static const std::string page = [] {
        std::string p = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<title>尿不湿_什么值得买搜索</title>\n<style>\n";
        // The 220 style rules and 180 script lines put bulk ahead of the list, so the region
        // search has to scan past them as on a real page.
        for (int i = 0; i < 220; ++i)
            p += ".feed-row-wide .z-feed-content-" + std::to_string(i)
               + " { margin: 0 0 8px; padding: 4px 12px; color: #333; font-size: 14px; }\n";
        p += "</style>\n<script type=\"text/javascript\">\n";
        for (int i = 0; i < 180; ++i)
            p += "window.__config_" + std::to_string(i)
               + " = { channel: 'search', page: 1, ab: [\"feed\", \"list\"], track: function(e) { return e && e.id; } };\n";
        p += "</script>\n</head>\n<body>\n<div class=\"nav\"><a href=\"/\">首页</a> <a href=\"/youhui/\">优惠</a>"
             " <a href=\"/haitao/\">海淘</a></div>\n<ul id=\"feed-main-list\" class=\"feed-list-hits\">\n";
        for (int i = 0; i < EntryCount; ++i)
            p += makeEntry(i);
        // The pagination list after the entries is the end marker of the list region.
        p += "</ul>\n<ul class=\"pagenation-list\"><li><a href=\"?p=2\">2</a></li><li><a href=\"?p=3\">3</a></li>"
             "</ul>\n</body>\n</html>\n";
        return p;
    }();
    return page;
}

// The cutting a scraper does per page: the list region, its entries, and
// about eight fields of each entry.
void BM_CutResultPage(benchmark::State& state)
{
    const std::string& page = resultPage();
    std::size_t fields = 0;
    std::size_t entryCount = 0;
    for (auto _ : state) {
        // The entries are cut from the list region only, not from the whole page.
        const std::string region = textBetween(page, "feed-main-list", "pagenation-list");
        // The first piece is the text before the first entry, so it is left out of the count and
        // the loop starts at 1.
        const std::vector<std::string> entries = splitText(region, "<li class=\"feed-row-wide");
        entryCount = entries.size() - 1;
        for (std::size_t k = 1; k < entries.size(); ++k) {
            const std::string& entry = entries[k];
            const std::string titleBlock = textBetween(entry, "feed-block-title", "</h5>");
            std::string title = textBetween(titleBlock, "title=#引号", "#引号");
            const std::string link = textBetween(entry, "<a href=#引号", "#引号");
            const std::string picture = textBetween(entry, "<img src=#引号", "#引号");
            std::string price = textBetween(titleBlock, "z-highlight#引号>", "</div>");
            const std::string description = textBetween(entry, "feed-block-descripe-top#引号>", "</div>");
            const std::string extras = textBetween(entry, "feed-block-extras#引号>", "</span></span>");
            // If extras reads "01-12 08:12<span>拼多多", the shop is the text right of "<span>" and
            // the time is the text left of it.
            const std::string platform = textRightOf(extras, "<span>");
            const std::string time = textLeftOf(extras, "<span>");
            const std::string direct = textBetween(entry, "feed-link-btn#引号><a href=#引号", "#引号");
            title = removeBlanks(title);
            price = removeBlanks(price);
            // Sums field lengths over every iteration without a reset, so the cut results feed a
            // value that is kept alive below.
            fields += title.size() + link.size() + picture.size() + price.size() + description.size() + platform.size()
                    + time.size() + direct.size();
        }
        benchmark::DoNotOptimize(fields);
    }
    // Figures for a cut that found nothing would mean nothing.
    if (entryCount != EntryCount)
        state.SkipWithError("the page did not cut into its entries");
    state.counters["entries"] = static_cast<double>(entryCount);
    // Throughput is measured over the whole page size, not the region, so it can be compared with
    // the other page benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["page_kB"] = static_cast<double>(page.size()) / 1024.0;
}
BENCHMARK(BM_CutResultPage)->Unit(benchmark::kMicrosecond);

// Scraper-like patterns over the whole page with one reused matcher.
void BM_RegexOverPage(benchmark::State& state, const char* pattern)
{
    const std::string& page = resultPage();
    RegexMatcher matcher;
    int matches = 0;
    for (auto _ : state) {
        // One matcher is reused for each run over the whole page, so its setup is not repeated in
        // the loop.
        matcher.execute(pattern, page);
        matches = matcher.matchCount();
        benchmark::DoNotOptimize(matcher.subMatchText(matches, 1));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    // Reports the match count of the last run.
    state.counters["matches"] = matches;
}
// Every run of digits matches, including ids, style sizes and script numbers, so the count is far
// above the number of entries.
BENCHMARK_CAPTURE(BM_RegexOverPage, price, "[0-9]{1,}\\.?[0-9]{0,}")->Unit(benchmark::kMicrosecond);
// The lazy repetition stops each match at the first closing quote after href=.
BENCHMARK_CAPTURE(BM_RegexOverPage, href, "href=\"(.*?)\"")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegexOverPage, imgSrc, "<img[^>]+src=\"([^\"]+)\"")->Unit(benchmark::kMicrosecond);
// Matches any anchor element with a link, not only coupon links.
BENCHMARK_CAPTURE(BM_RegexOverPage, couponLink, "<a.*? href *= *['\"]*(\\S+)[\"'].*?</a>")
    ->Unit(benchmark::kMicrosecond);

// The price pattern per entry, as the price filter runs it: compiled once.
void BM_RegexPricePerEntry(benchmark::State& state)
{
    RegexMatcher matcher;
    // Runs the same short price text once per entry, so each iteration stands for the price filter
    // over one page.
    for (auto _ : state) {
        for (int i = 0; i < EntryCount; ++i)
            matcher.execute("[0-9]{1,}\\.?[0-9]{0,}", "¥12.50起");
        benchmark::DoNotOptimize(matcher.matchText(1));
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_RegexPricePerEntry)->Unit(benchmark::kMicrosecond);

void BM_UrlEncodePage(benchmark::State& state)
{
    const std::string& page = resultPage();
    // Encodes the whole page with the same two flags uploadBody uses for rule text.
    for (auto _ : state)
        benchmark::DoNotOptimize(urlEncode(page, true, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_UrlEncodePage)->Unit(benchmark::kMicrosecond);

void BM_ToGb18030Page(benchmark::State& state)
{
    const std::string& page = resultPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(toGb18030(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ToGb18030Page)->Unit(benchmark::kMicrosecond);

void BM_ConvertGbkPageToText(benchmark::State& state)
{
    // The page is converted to GB18030 once before the loop, so only the decoding is timed.
    const std::string gbkPage = toGb18030(resultPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(convertCharset(gbkPage, "gbk"));
    // Throughput counts the GB18030 bytes, whose number differs from the UTF-8 page's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbkPage.size()));
}
BENCHMARK(BM_ConvertGbkPageToText)->Unit(benchmark::kMicrosecond);

void BM_BytesToTextUtf8Page(benchmark::State& state)
{
    // Runs on the UTF-8 page as built, giving a figure beside the GBK conversion.
    const std::string& page = resultPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(bytesToText(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BytesToTextUtf8Page)->Unit(benchmark::kMicrosecond);

} // namespace
