#pragma once
// The scan of the installed products on the "ScanningServer": the tree, then
// each product's program files, with progress and a status text for the
// dialog's tick. The product list is the job's until DoJob returns; it is
// read on the main thread only once the server has reported completion.

#include "Software.h"
#include "VJob.h"

#include <atomic>
#include <mutex>
#include <vector>

class LocalSystemScanJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(LocalSystemScanJob)

    explicit LocalSystemScanJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Before queueing: lowers the abort flag, progress 0, no products.
    void Initialize();
    // Scanning thread. True when it ran to the end, false when it stopped on
    // the abort flag (tested before each product).
    bool DoJob() override;
    // Any thread. Grows by 1 per product below two products, else by
    // 1/(n - 1): it passes 1 during the last product and is not clamped.
    float JobProgress() override { return m_progress.load(); }

    // "Scanning <display name>" of the product being scanned. Any thread: a
    // copy taken under the job's lock.
    VFoundation::SString GetStatusText() const;
    // Main thread, once the job has completed.
    const std::vector<Software>& GetProducts() const { return m_products; }

    // Tests: told on the scanning thread when a product's status text is set
    // and when it has been scanned (its step added). Set before queueing.
    enum class Stage
    {
        kStatusSet,
        kScanned,
    };
    using ProductHook = void (*)(LocalSystemScanJob& job, Stage stage, size_t index);
    static void SetProductHook(ProductHook hook);

private:
    void SetStatusText(const VFoundation::SString& text);

    std::vector<Software> m_products;
    std::atomic<float> m_progress{0.0f};
    VFoundation::SString m_statusText;
    mutable std::mutex m_statusLock;
};
