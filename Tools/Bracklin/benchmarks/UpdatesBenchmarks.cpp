// The version update job reading an all-products reply of 500 products for
// 200 installed ones from a loopback server, and the update dialog's table
// built with 100 rows over an off-screen root with the build's own skins.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "LoopbackServer.h"
#include "SoftwareUpdateDialog.h"
#include "UserAccount.h"
#include "VersionUpdateJob.h"

#include <string>
#include <vector>

namespace {

using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

std::vector<Software> Installed(size_t count)
{
    std::vector<Software> products(count);
    for (size_t i = 0; i < count; ++i)
    {
        products[i].UpdateFromRegistryPath(SString::WithFormat<32>("Product%zu", i * 2), "vendrasil/bench");
        products[i].UpdateVersion({SoftwareVersion(2, 0, 0, int32_t(i % 3))});
    }
    return products;
}

void BM_AllProductsReplyOf500For200Installed(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, BRACKLIN_PROGRAM);
    Bracklin::Initialize();
    {
        // The server lives in the inner scope, outlasting the jobs that ask it and ending before
        // Bracklin::Uninitialize.
        TestTools::LoopbackServer server;
        const std::string base = server.URL("/");
        std::string reply = "<root><QVVersionInfo name=\"versionInfo\"><VObjectArray_QVProductInfo name=\"products\">";
        for (int i = 0; i < 500; ++i)
        {
            const std::string name = "Product" + std::to_string(i);
            // Every fifth entry (4, 9, 14 ...) is for "mac". Of the even, installed names that
            // hits 4, 14 ... 394, so 40 of the 200 have an entry for the other platform.
            reply += "<QVProductInfo name=\"" + name + "\" platform=\"" + (i % 5 == 4 ? "mac" : "linux") +
                     "\" version=\"2.0.0.1\" downloadUrl=\"" + base + "files/" + name + ".pkg?a=1&b=2\" filename=\"" +
                     name + ".pkg\"" + (i % 7 == 0 ? " type=\"Beta\"" : "") + "/>";
        }
        reply += "</VObjectArray_QVProductInfo></QVVersionInfo></root>";
        server.AddReply({200, reply});
        // The account belongs to the Bracklin object, so the address can be set only after
        // Initialize, and it must be set before the first job runs.
        Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(SString(base.c_str()));
        const std::vector<Software> installed = Installed(200);
        for (auto _ : state)
        {
            // The time covers the request over loopback, reading the reply and picking out the
            // updates, as a fresh job does all of it in each iteration.
            auto job = VersionUpdateJob::NewTyped();
            job->Initialize(installed, false, false);
            job->DoJob();
            std::vector<VersionUpdateJob::SoftwareVersionCheck> updates;
            job->GetSoftwareThatRequiresUpdates(updates);
            benchmark::DoNotOptimize(updates.size());
        }
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_AllProductsReplyOf500For200Installed)->Unit(benchmark::kMillisecond);

void BM_UpdateTableOf100Rows(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    {
        OffscreenRoot offscreen;
        auto dialog = SoftwareUpdateDialog::NewTyped();
        dialog->SetRect(0, 0, 550, 430);
        offscreen.root->AddChild(dialog.get());
        std::vector<VersionUpdateJob::SoftwareVersionCheck> list;
        // The vector returned by Installed lives until the loop ends, and each product is copied
        // into its check.
        for (const Software& product : Installed(100))
        {
            VersionUpdateJob::SoftwareVersionCheck check;
            check.product = product;
            check.needsUpdate = true;
            // The size is read before the push, so it is the row's index: rows 0, 3 ... 99 are
            // betas, 34 of the 100.
            check.beta = list.size() % 3 == 0;
            check.newVersion = SoftwareVersion(2, 1, 0, 0);
            list.push_back(check);
        }
        dialog->SetUpdateList(list);
        // An untimed first build, so that the loop measures replacing a filled table.
        dialog->BuildTable();
        for (auto _ : state) dialog->BuildTable();
        // Rows count from 0, so cell 99 is the last of the 100.
        if (!dialog->GetColumn(1) || !dialog->GetColumn(1)->GetCellAt(99)) state.SkipWithError("no rows");
        offscreen.root->RemoveChild(dialog.get());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_UpdateTableOf100Rows)->Unit(benchmark::kMillisecond);

} // namespace
