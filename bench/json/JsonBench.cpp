/*
 * Builds one JSON object whose 13 members are parallel arrays of 1,000 strings each, where element
 * i of every array belongs to deal i. The text is made once and shared by three benchmarks. They
 * time parsing it with JsonDoc, parsing it and then reading every element by a path such as
 * "jiage[5]", and reading alone from a document parsed once.
 */
#include "util/json/JsonDoc.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

// A deal feed as the monitoring pass reads it: one object whose members are
// parallel arrays, one element per deal.
namespace {

using tessaro::util::JsonDoc;

constexpr int FeedDeals = 1000;

// The order here is the order of the members in the text and of the reads. The array size must
// match the count of names.
constexpr std::array<std::string_view, 13> FeedMembers = {"biaoti",  "yuanlianjie", "zhidalianjie", "jiage", "dspt",
                                                          "xspt",    "lj1",         "lj2",          "lj3",   "lj4",
                                                          "neirong", "gxshijian",   "tupian"};

// Returns a quoted JSON string literal. For example, jiage for deal 205 gives 40 + 205 % 200 = 45
// and 205 % 10 = 5, so "45.50元". The neirong value carries a \n escape for the parser to decode.
std::string memberValue(std::string_view member, int deal)
{
    const std::string n = std::to_string(deal);
    if (member == "biaoti") {
        return "\"好奇 心钻装 纸尿裤 L码 " + n + " 片装 历史低价 限时特惠\"";
    }
    if (member == "jiage") {
        return "\"" + std::to_string(40 + deal % 200) + "." + std::to_string(deal % 10) + "0元\"";
    }
    if (member == "dspt" || member == "xspt") {
        return deal % 2 ? "\"京东\"" : "\"淘宝\"";
    }
    if (member == "neirong") {
        return "\"叠加店铺优惠券后到手价更低，凑单满 199 减 100，适合囤货。\\n第 " + n + " 条\"";
    }
    if (member == "gxshijian") {
        return "\"2024-05-" + std::to_string(10 + deal % 20) + " 12:" + std::to_string(10 + deal % 50) + ":00\"";
    }
    if (member == "tupian") {
        return "\"https://img.example.com/deal/" + n + ".jpg\"";
    }
    return "\"https://www.example.com/" + std::string(member) + "/p/" + n + "?from=feed&id=" + n + "\"";
}

const std::string& feedText()
{
    // The static lambda runs on the first call only, so every benchmark reads the same text. The
    // leading comma is left off the first member and the first element.
    static const std::string text = [] {
        std::string json = "{";
        for (std::size_t m = 0; m < FeedMembers.size(); ++m) {
            json += (m ? ",\"" : "\"") + std::string(FeedMembers[m]) + "\":[";
            for (int deal = 0; deal < FeedDeals; ++deal) {
                json += (deal ? "," : "") + memberValue(FeedMembers[m], deal);
            }
            json += "]";
        }
        return json + "}";
    }();
    return text;
}

void BM_ParseFeed(benchmark::State& state)
{
    const std::string& text = feedText();
    for (auto _ : state) {
        JsonDoc doc;
        // Passing the parse result to DoNotOptimize keeps the parse from being dropped.
        benchmark::DoNotOptimize(doc.parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseFeed)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadFeed(benchmark::State& state)
{
    const std::string& text = feedText();
    for (auto _ : state) {
        JsonDoc doc;
        doc.parse(text);
        // The bound comes from what getCount reports for biaoti rather than from FeedDeals.
        const std::size_t count = doc.getCount("biaoti");
        for (std::size_t deal = 0; deal < count; ++deal) {
            // Built once per deal and shared by all 13 member paths.
            const std::string index = "[" + std::to_string(deal) + "]";
            for (std::string_view member : FeedMembers) {
                benchmark::DoNotOptimize(doc.getText(std::string(member) + index));
            }
        }
    }
}
BENCHMARK(BM_ParseAndReadFeed)->Unit(benchmark::kMillisecond);

void BM_ReadFeed(benchmark::State& state)
{
    // Parsed outside the loop, so only the reads are timed.
    JsonDoc doc;
    doc.parse(feedText());
    for (auto _ : state) {
        for (int deal = 0; deal < FeedDeals; ++deal) {
            const std::string index = "[" + std::to_string(deal) + "]";
            for (std::string_view member : FeedMembers) {
                benchmark::DoNotOptimize(doc.getText(std::string(member) + index));
            }
        }
    }
    // Each iteration makes 1,000 × 13 = 13,000 reads.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FeedDeals
                            * static_cast<int64_t>(FeedMembers.size()));
}
BENCHMARK(BM_ReadFeed)->Unit(benchmark::kMillisecond);

} // namespace
