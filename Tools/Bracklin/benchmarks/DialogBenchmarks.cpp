// One step of a dialog's slide (the tick that moves it and its redraw) over
// an off-screen root, and the connection dialog's tick while a check waits
// on a loopback server that never answers. The bundle is the build's own.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "BracklinDialog.h"
#include "ConnectionDialog.h"
#include "CtrlRoot.h"
#include "LoopbackServer.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <memory>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

using BracklinBenchmark::OffscreenRoot;

void BM_DialogSlideStep(benchmark::State& state)
{
    OffscreenRoot screen;
    auto dialog = BracklinDialog::NewTyped();
    dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(screen.root.get()));
    dialog->Initialize(1, "Title", "One~Two~Three~Four~Five", nullptr, "OK", "Cancel", "Help");
    VCtrl::OffscreenGraphicsContext offscreen;
    int step = 0;
    for (auto _ : state)
    {
        // Nine steps make a slide: start a new one before it ends.
        if (step++ % 8 == 0) dialog->ShowDialog();
        screen.drive->Pump(1);
        offscreen.StartDrawing(static_cast<unsigned>(dialog->Width()), static_cast<unsigned>(dialog->Height()), 1.0f,
                               0, 0);
        dialog->Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    screen.root->RemoveChild(dialog.get());
}
BENCHMARK(BM_DialogSlideStep)->Unit(benchmark::kMicrosecond);

void BM_ConnectionDialogTickWhileChecking(benchmark::State& state)
{
    OffscreenRoot screen;
    Bracklin::Initialize();
    TestTools::LoopbackServer server;
    TestTools::LoopbackServer::Reply stall;
    stall.stall = true;
    server.AddReply(stall);
    {
        auto dialog = ConnectionDialog::NewTyped();
        dialog->SetCheckURL(server.URL("/reg/CheckConnection.html").c_str());
        dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(screen.root.get()));
        dialog->ShowDialog();
        screen.drive->Pump(10);
        if (!dialog->IsChecking()) state.SkipWithError("no check running");
        for (auto _ : state) dialog->ATC_Tick();
        screen.root->RemoveChild(dialog.get());
        server.Stop();
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_ConnectionDialogTickWhileChecking)->Unit(benchmark::kMicrosecond);

} // namespace
