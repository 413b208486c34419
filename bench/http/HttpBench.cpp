#include "util/http/HttpClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

using namespace tessaro::util;

namespace {

// An in-process loopback server: a small JSON reply and a 300 KB page.
class BenchServer {
public:
    BenchServer()
    {
        server_.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"code":0,"data":"ok"})", "application/json");
        });
        std::string page = "<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>";
        while (page.size() < 300 * 1024)
            page += "<li class=\"feed-row\"><a href=\"/p/123456\">尿不湿 限时特价 ¥59.9</a><span>京东</span></li>\n";
        page += "</body></html>";
        server_.Get("/page", [page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html");
        });
        // Without it the server's split writes meet the client's delayed
        // acknowledgement on a kept connection and each reply waits ~40 ms.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000000);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BenchServer()
    {
        // The server waits for the connections kept open to it.
        closeIdleConnections();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

BenchServer& server()
{
    static BenchServer instance;
    return instance;
}

// One whole exchange per iteration on the connection the pool keeps, as the
// program's calls to one host make one after another.
void FetchDataRoundTrip(benchmark::State& state)
{
    const std::string url = server().url("/small");
    for (auto _ : state) {
        DataReply reply = fetchData(url);
        if (reply.statusCode != 200) {
            state.SkipWithError("the loopback server did not answer");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FetchDataRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same on a new connection each time: what a connection set-up costs.
void FetchDataNewConnection(benchmark::State& state)
{
    const std::string url = server().url("/small");
    for (auto _ : state) {
        closeIdleConnections();
        DataReply reply = fetchData(url);
        if (reply.statusCode != 200) {
            state.SkipWithError("the loopback server did not answer");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FetchDataNewConnection)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same with a kept request object, which keeps a connection of its own.
void FetchDataReusedRequest(benchmark::State& state)
{
    const std::string url = server().url("/small");
    ReusableRequest kept;
    DataOptions options;
    options.reuseRequest = &kept;
    for (auto _ : state) {
        DataReply reply = fetchData(url, options);
        if (reply.statusCode != 200) {
            state.SkipWithError("the loopback server did not answer");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FetchDataReusedRequest)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A 300 KB result page, fetched and decoded into program text.
void FetchPage300KB(benchmark::State& state)
{
    const std::string url = server().url("/page");
    std::size_t pageSize = 0;
    for (auto _ : state) {
        PageReply reply = fetchPage(url);
        if (reply.statusText != "200 OK") {
            state.SkipWithError("the loopback server did not answer");
            break;
        }
        pageSize = reply.text.size();
        benchmark::DoNotOptimize(reply.text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pageSize));
}
BENCHMARK(FetchPage300KB)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
