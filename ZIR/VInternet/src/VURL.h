#pragma once
// A web address object; addresses and documents handed to the user's browser,
// percent-encoding, small requests answered in memory, and header lookup.

#include "SString.h"
#include "VData.h"
#include "VObjectArray.h"
#include "VString.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace VInternet {

class VURL : public VFoundation::VCopyableObject
{
public:
    V_DECLARE_CLASS(VURL)

    VURL();
    explicit VURL(const VFoundation::SString& address);
    VURL(const VURL& other);
    ~VURL() override;

    VFoundation::VObjectRef<VFoundation::VObject> Copy() const override;
    virtual VURL& operator=(const VURL& other);
    virtual bool operator==(const VURL& other) const;
    bool IsEqual(const VFoundation::VObject& other) const override;

    const VFoundation::VString& GetAddress() const { return m_address; }
    void SetAddress(const VFoundation::SString& address) { m_address = address; }

    // With a base: the file name appended to it as a path component, opened
    // as a document when the base is an existing folder, else as a web
    // address. Without one: the file name as a document. A document opens
    // only when its absolute path exists; backslashes in it read as "/".
    // Main thread.
    static bool OpenURLWithDefaultBrowser(const char* basePath, const char* fileName);
    // Every byte but ASCII letters, digits, "-", "." and "_" as "%XX".
    static void EncodeRawURL(const VFoundation::SString& text, VFoundation::SString& encoded);

    // True for an absolute http or https address with a host and no control
    // characters or spaces.
    static bool IsWebAddress(const VFoundation::SString& address);
    // Opens a web address in the user's browser through the desktop's opener,
    // started with an argument vector (never a shell). False, and nothing
    // runs, for anything but a web address or when the opener cannot start.
    // Main thread.
    static bool OpenURL(const VFoundation::SString& address);
    // The program that opens addresses, and documents too ("xdg-open" found
    // on PATH by default); empty restores the default. Tests point it at a
    // recorder.
    static void SetOpenerProgram(const std::string& program);

    // One GET (no body) or POST (body) and its answer's bytes, whatever the
    // HTTP status. credentials: "user:password", sent only to https
    // addresses (a request to any other carrying them is refused). headers:
    // lines of "Name: value" split at CR LF or LF. Blanks in the address are
    // sent as "%20". A failed transfer gives an empty reference for https
    // addresses and empty data for the others; null url: empty reference.
    // Blocks for up to the request time-out; not the audio or editor thread.
    static VFoundation::VObjectRef<VFoundation::VData> GetContentsOfURL(const char* url, const char* credentials,
                                                                        const char* body, const char* headers);
    // The https loading behind GetContentsOfURL.
    static VFoundation::VObjectRef<VFoundation::VData> GetContentsOfURLNative(const char* url,
                                                                              const char* credentials,
                                                                              const char* body, const char* headers);
    // The value of the first header line named name (ignoring case) in the
    // block, from just after its colon to the line's end: empty or one value.
    static VFoundation::VObjectRef<VFoundation::VObjectArrayTmpl<VFoundation::VString>> GetHeaderValuesFor(
        const char* name, const char* headers);

    // The whole-request time-out of GetContentsOfURL, 60 s by default. Any thread.
    static void SetRequestTimeoutMs(long milliseconds);
    static long GetRequestTimeoutMs();
    // Tighter limits for the requests GetContentsOfURL makes on the calling
    // thread while the scope lives: a whole-request and a connect limit (0
    // keeps the usual one) and a deadline on the monotonic clock of
    // Platform::SteadyMilliseconds (0: none) that another thread may bring
    // forward, to abandon a request under way. Scopes nest.
    struct RequestLimits
    {
        long timeoutMs = 0;
        long connectTimeoutMs = 0;
        const std::atomic<int64_t>* abortAtMs = nullptr;
    };
    class ScopedRequestLimits
    {
    public:
        explicit ScopedRequestLimits(const RequestLimits& limits);
        ~ScopedRequestLimits();
        ScopedRequestLimits(const ScopedRequestLimits&) = delete;
        ScopedRequestLimits& operator=(const ScopedRequestLimits&) = delete;

    private:
        RequestLimits m_limits;
        const RequestLimits* m_previous;
    };

    // The most of an answer GetContentsOfURL keeps; a longer one is a failure.
    static constexpr size_t kMaximumAnswerLength = 4u << 20;

private:
    // The desktop opener with address as its one argument.
    static bool SpawnOpener(const std::string& address);

    VFoundation::VString m_address;
};

} // namespace VInternet
