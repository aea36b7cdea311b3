/*
 * Lists the installed products, then scans the program files of each in turn on the server's
 * thread. DoJob owns the product list while it runs; other threads see only the atomic progress
 * and the locked status text. The abort flag is tested before each product and also passed into
 * the product's own scan.
 */
#include "LocalSystemScanJob.h"

#include "LocalSystem.h"
#include "ProductLog.h"

V_IMPLEMENT_CLASS(LocalSystemScanJob, VFoundation::VJob)

namespace {

// Shared by all jobs of the process, not kept per job.
std::atomic<LocalSystemScanJob::ProductHook> g_productHook{nullptr};

void Tell(LocalSystemScanJob& job, LocalSystemScanJob::Stage stage, size_t index)
{
    if (LocalSystemScanJob::ProductHook hook = g_productHook.load()) hook(job, stage, index);
}

} // namespace

LocalSystemScanJob::LocalSystemScanJob(VFoundation::IVJobDelegate* delegate, VFoundation::VClass* cls)
    : VJob(delegate, cls ? cls : TheClass())
{
}

void LocalSystemScanJob::SetProductHook(ProductHook hook)
{
    g_productHook.store(hook);
}

void LocalSystemScanJob::Initialize()
{
    abortRequested.store(false);
    m_progress.store(0.0f);
    m_products.clear();
}

VFoundation::SString LocalSystemScanJob::GetStatusText() const
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    return m_statusText;
}

void LocalSystemScanJob::SetStatusText(const VFoundation::SString& text)
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_statusText = text;
}

bool LocalSystemScanJob::DoJob()
{
    // Runs to its end even when an abort is already requested, since the flag is first tested in
    // the loop below.
    LocalSystem::ScanLocalSystem(m_products);
    ProductLog::Banner("                  SCANNING INSTALLED PRODUCTS                  ");
    const size_t count = m_products.size();
    // Five products give a step of 0.25 and end at 1.25; a single product gives 1 and ends at 1.
    const float step = count < 2 ? 1.0f : 1.0f / static_cast<float>(count - 1);
    for (size_t i = 0; i < count && !abortRequested.load(); ++i)
    {
        Software& product = m_products[i];
        const VFoundation::SString status = "Scanning " + product.GetDisplayName();
        SetStatusText(status);
        ProductLog::Line(status);
        Tell(*this, Stage::kStatusSet, i);
        product.UpdateStatusWithBinScan(&abortRequested);
        m_progress.store(m_progress.load() + step);
        Tell(*this, Stage::kScanned, i);
        if (i + 1 < count) ProductLog::Line("\n\n");
    }
    // An abort raised during the last product also counts, although the loop has run through.
    return !abortRequested.load();
}
