// The service's own monitoring, matching alone (no store, no push): 1,000
// new deals against the uploaded rules of 1,000 machines with 20 rules each.
// Goal: under 50 ms for the look, the rules' index built once per look
// included.
#include "BenchService.h"

#include "monitor/DealMatching.h"
#include "server/alerts/RuleIndex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tessaro;
using server::bench::makeBenchDeals;
using server::bench::makeBenchRules;

constexpr int DealCount = 1000;
constexpr int MachineCount = 1000;
constexpr int RulesPerMachine = 20;

std::vector<monitor::FeedDeal> makeDeals()
{
    return makeBenchDeals(DealCount, 7);
}

std::vector<server::StoredRule> makeRules()
{
    return makeBenchRules(MachineCount, RulesPerMachine, 11);
}

void ServerMatchLook(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const std::vector<server::StoredRule> rules = makeRules();
    std::size_t taken = 0;
    for (auto _ : state) {
        const server::RuleIndex index(rules);
        taken = 0;
        for (const monitor::FeedDeal& deal : deals)
            taken += index.matches(monitor::DealFacts::of(deal)).size();
        benchmark::DoNotOptimize(taken);
    }
    state.counters["matches"] = static_cast<double>(taken);
}
BENCHMARK(ServerMatchLook)->Unit(benchmark::kMillisecond);

// The matching alone, with the index already built.
void ServerMatchDeals(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const server::RuleIndex index(makeRules());
    for (auto _ : state) {
        std::size_t taken = 0;
        for (const monitor::FeedDeal& deal : deals)
            taken += index.matches(monitor::DealFacts::of(deal)).size();
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(ServerMatchDeals)->Unit(benchmark::kMillisecond);

// Every rule tested against every deal, without the index: what the index
// spares.
void ServerMatchEveryPair(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const std::vector<server::StoredRule> rules = makeRules();
    std::vector<monitor::RuleView> views;
    for (const server::StoredRule& rule : rules)
        views.push_back(server::RuleIndex::viewOf(rule));
    for (auto _ : state) {
        std::size_t taken = 0;
        for (const monitor::FeedDeal& deal : deals) {
            const monitor::DealFacts facts = monitor::DealFacts::of(deal);
            for (const monitor::RuleView& view : views)
                taken += monitor::matchesRule(view, facts) ? 1 : 0;
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(ServerMatchEveryPair)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
