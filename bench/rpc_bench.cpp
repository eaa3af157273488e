/*
 * Times five JSON-RPC shell methods at two depths. One benchmark passes a finished request line
 * through RpcEndpoint::HandleLine; the other constructs the handler and parses the request before
 * the loop, so it repeats little but Invoke. Both pick the method by using the benchmark argument
 * as an index into kMethods, and both register a start entry first. A bare snprintf of a reply
 * gives a figure to compare them with.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "app/shell_callbacks.h"
#include "app/shell_methods.h"
#include "engine/core/name_hash.h"
#include "engine/data/start_entries.h"
#include "engine/script/method_registry.h"
#include "engine/script/rpc_endpoint.h"

namespace {

const char* const kMethods[] = {ShellMethods::kNoOperationName, ShellMethods::kIdentityName,
                                ShellMethods::kStartEntryName, ShellMethods::kFrameStatisticsName,
                                ShellMethods::kProgressScreenName};

std::string RequestLine(const char* method) {
    const bool takesName = std::string(method) == ShellMethods::kStartEntryName;
    return std::string(R"({"jsonrpc":"2.0","id":7,"method":")") + method + R"(","params":)" +
           (takesName ? R"(["arena@night"])" : "[]") + "}";
}

// A whole request line in, its reply line out: parse, look-up, Invoke and the written reply.
void BM_MethodReplyLine(benchmark::State& state) {
    // The library can call this function several times while it settles on an iteration count, so
    // the shared entries are reset before the one is added.
    EngineEntries::ResetForTests();
    EngineEntries::Add(HashName64("arena"));
    const char* method = kMethods[state.range(0)];
    state.SetLabel(method);
    const std::string line = RequestLine(method);
    for (auto _ : state) benchmark::DoNotOptimize(RpcEndpoint::HandleLine(line));
}
// DenseRange includes both ends, so 0 to 4 covers the five entries of kMethods; the bound must
// change with that array.
BENCHMARK(BM_MethodReplyLine)->DenseRange(0, 4);

// Only the handler's work: Invoke into a fresh reply document.
void BM_MethodInvoke(benchmark::State& state) {
    EngineEntries::ResetForTests();
    EngineEntries::Add(HashName64("arena"));
    const char* method = kMethods[state.range(0)];
    state.SetLabel(method);
    RpcMethod* handler = RpcMethodRegistry::Construct(method);
    rapidjson::Document request;
    request.Parse(RequestLine(method).c_str());
    for (auto _ : state) {
        // The reply is built and destroyed inside the loop, so its cost is part of the measured
        // time.
        rapidjson::Document reply;
        reply.SetObject();
        benchmark::DoNotOptimize(handler->Invoke(request, reply));
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_MethodInvoke)->DenseRange(0, 4);

// The standard peer: the identity reply line formatted straight with snprintf, no parse and
// no document.
void BM_SnprintfReplyPeer(benchmark::State& state) {
    char text[256];
    for (auto _ : state) {
        const int length = std::snprintf(text, sizeof(text), R"({"jsonrpc":"2.0","result":"%s","id":%d})",
                                         GetIdentityText(), 7);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SnprintfReplyPeer);

}  // namespace

BENCHMARK_MAIN();
