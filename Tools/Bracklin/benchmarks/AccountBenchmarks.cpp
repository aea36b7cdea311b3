// A whole login against a loopback server (the login, the details and the
// name map, as the login job makes them), and the password digest.
#include <benchmark/benchmark.h>

#include "Application.h"
#include "Bracklin.h"
#include "LoginJob.h"
#include "LoopbackServer.h"
#include "UserAccount.h"

#include <string>

namespace {

void BM_LoginAgainstLoopback(benchmark::State& state)
{
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, BRACKLIN_PROGRAM);
    Bracklin::Initialize();
    TestTools::LoopbackServer server;
    const std::string map = "<root version=\"1\"><VDictionary><VDictionaryPair><VString string=\"TRV\"/>"
                            "<VString string=\"Torva Drums\"/></VDictionaryPair></VDictionary></root>";
    server.AddReply({200, "token"});
    server.AddReply({200, "<root><u email=\"a@b.c\" city=\"Leeds\"/></root>"});
    server.AddReply({200, map});
    UserAccount& account = *Bracklin::GetBracklin()->GetUserAccount();
    account.SetServiceAddress(VFoundation::SString(server.URL("/").c_str()));
    for (auto _ : state)
    {
        // The server answers in order; the last reply (the map) stays, so
        // each round's login and details get the map: still three requests.
        auto job = LoginJob::NewTyped();
        job->Initialize("ann", "secret", false);
        job->DoJob();
        benchmark::DoNotOptimize(job->GetResult());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_LoginAgainstLoopback)->Unit(benchmark::kMillisecond);

void BM_MD5Of64Bytes(benchmark::State& state)
{
    const VFoundation::SString text(std::string(64, 'k'));
    for (auto _ : state) benchmark::DoNotOptimize(VCryptography::VCrypto::MD5(text));
}
BENCHMARK(BM_MD5Of64Bytes)->Unit(benchmark::kNanosecond);

} // namespace
