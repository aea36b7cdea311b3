/*
 * Sends a support message as an encoded form body through a background job and reports the reply.
 * ShowDialog stores the texts, and SendRequest checks the address, builds the body and queues a
 * job with the dialog as its delegate. The job's notifications only set flags; ATC_Tick reads them
 * on the main thread, shows the result and closes the dialog or leaves it open for another try.
 * m_request holds the awaited job and goes together with the watched pointer, so both are set and
 * cleared in pairs.
 */
#include "SupportRequestDialog.h"

#include "Bracklin.h"
#include "CtrlEvent.h"
#include "FileDialog.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "SystemDialog.h"
#include "VURL.h"
#include "WebEndpoints.h"

#include <algorithm>
#include <string>
#include <utility>

#ifndef BRACKLIN_SUPPORT_EMAIL
// Used only if the build does not define the address itself.
#define BRACKLIN_SUPPORT_EMAIL "support@vendrasil.invalid"
#endif

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

const SString kSupportEmailAddress(BRACKLIN_SUPPORT_EMAIL);

V_IMPLEMENT_CLASS(SupportRequestDialog, DialogBase)

namespace {

SString Encoded(const SString& text)
{
    SString encoded;
    VInternet::VURL::EncodeRawURL(text, encoded);
    return encoded;
}

// EncodedWithin counts these bytes as one and all others as three, as in %20. The set must not
// include a byte that EncodeRawURL escapes, or a cut text could come out longer than reckoned.
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// The text's encoded form in at most room bytes: when it does not fit, cut
// at a character boundary and ended with the marker.
SString EncodedWithin(const SString& text, size_t room)
{
    SString whole = Encoded(text);
    if (whole.StdString().size() <= room) return whole;
    const std::string marker = Encoded(SString(SupportRequestDialog::kCutMarker)).StdString();
    const std::string& raw = text.StdString();
    // The comparison keeps the unsigned subtraction from wrapping round when the room is smaller
    // than the marker.
    size_t budget = room > marker.size() ? room - marker.size() : 0;
    size_t keep = 0;
    while (keep < raw.size())
    {
        // UTF-8 continuation bytes have 10 as their top bits, so next moves on to the start of the
        // following character. A two-byte character costs 6: with a budget of 5 the loop stops
        // before it and does not split it.
        size_t next = keep + 1;
        while (next < raw.size() && (static_cast<unsigned char>(raw[next]) & 0xC0) == 0x80) ++next;
        size_t cost = 0;
        for (size_t i = keep; i < next; ++i) cost += Unreserved(static_cast<unsigned char>(raw[i])) ? 1 : 3;
        if (cost > budget) break;
        budget -= cost;
        keep = next;
    }
    return SString((Encoded(SString(raw.substr(0, keep).c_str())).StdString() + marker).c_str());
}

} // namespace

SupportRequestDialog::SupportRequestDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1), m_ticketURL(kCreateTicketURL)
{
    LoadSkin();
    StartTimerCallbacks();
}

SupportRequestDialog::~SupportRequestDialog()
{
    // Ticks end first, then the watch, so that a late notification no longer sets a flag while the
    // request is being let go.
    StopTimerCallbacks();
    WatchJob(nullptr);
    // Drop must take its reference before m_request gives up its own, or the job could lose its
    // last holder while still running. With no request it does nothing.
    m_dropped.Drop(m_request.get());
    m_request = nullptr;
    // The job still names this dialog as its delegate, so destruction is held up until the job is
    // released, for 5 seconds at most.
    m_dropped.WaitForRelease(5.0);
}

void SupportRequestDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("SupportRequestDialog.skin"), false, false, false,
        false);
    SetPanelSize(Width(), Height());
    Connect(m_userNameBox, "UserNameBox", [this](const VCtrl::CtrlEvent&) { m_userNameBox->EndEdit(); }, 0);
    Connect(m_emailBox, "EmailBox", [this](const VCtrl::CtrlEvent&) { m_emailBox->EndEdit(); }, 0);
    Connect(m_messageBox, "MessageBox", 0, nullptr);
    Connect(m_detailsBox, "DetailsBox", 0, nullptr);
    Connect(m_progressPanel, "ProgressPanel", 0, nullptr);
    Connect(m_sendButton, "SendButton", [this](const VCtrl::CtrlEvent&) { SendRequest(); }, 0);
    Connect(m_cancelButton, "CancelButton", [this](const VCtrl::CtrlEvent&) { Close(); }, 0);
    Connect(m_title, "Title", 0, nullptr);
    if (m_sendButton) m_sendButton->SetText(GUIHelper::Translate("Send"));
    if (m_cancelButton) m_cancelButton->SetText(GUIHelper::Translate("Cancel"));
    if (m_title) m_title->SetValue(GUIHelper::Translate("Support Request"));
    const std::pair<const char*, const char*> captions[] = {
        {"UserNameLabel", "Vendrasil user name"},
        {"EmailLabel", "Contact email address"},
        {"MessageLabel", "Message"},
        {"DetailsLabel", "Details"},
        {"SendingLabel", "Sending request... please wait..."},
    };
    // These labels are set once and not used again, so a local reference is enough; one the skin
    // lacks is skipped.
    for (const auto& [name, text] : captions)
    {
        VObjectRef<VCtrl::CtrlLabel> label;
        Connect(label, name, 0, nullptr);
        if (label) label->SetValue(GUIHelper::Translate(text));
    }
    SortChildrenByZOrder(false);
    ShowProgress(false);
}

bool SupportRequestDialog::SetTicketURL(const SString& url)
{
    // A refused address leaves the previous one in use.
    if (!WebEndpoints::IsAcceptedBaseAddress(url.StdString())) return false;
    m_ticketURL = url;
    return true;
}

void SupportRequestDialog::ShowDialog() { ShowDialog(VString(), VString()); }

void SupportRequestDialog::ShowDialog(const VString& message, const VString& details)
{
    DialogBase::ShowDialog();
    m_shown = true;
    // SendRequest builds its body from these two members.
    m_message = message;
    m_details = details;
    if (Bracklin::Exists() && Bracklin::GetBracklin()->online.load())
    {
        const UserAccount* account = Bracklin::GetBracklin()->GetUserAccount();
        // The account fills the boxes only when online and logged in; otherwise they keep what
        // they already held.
        if (!account->GetLoginToken().IsEmpty())
        {
            if (m_userNameBox) m_userNameBox->SetText(account->GetUserName());
            if (m_emailBox) m_emailBox->SetText(account->GetUserDetails().email);
        }
    }
    if (m_messageBox) m_messageBox->AddString(message);
    if (m_detailsBox) m_detailsBox->AddString(details);
}

bool SupportRequestDialog::IsUsableAddress(const SString& email)
{
    // A deliberately loose test: "a@b" and even "a@" pass, while "name" and a line of blanks do
    // not.
    const std::string& text = email.StdString();
    return text.find_first_not_of(" \t\r\n\v\f") != std::string::npos && text.find('@') != std::string::npos;
}

SString SupportRequestDialog::RequestBody(const SString& message, const SString& email, const SString& details)
{
    const std::string head = std::string("subject=") + Encoded(SString(kSubject)).StdString() + "&message=";
    const std::string middle = std::string("&useremail=") + Encoded(email).StdString() + "&attachment=";
    const std::string tail = std::string("&email=") + Encoded(kSupportEmailAddress).StdString();
    // The fixed parts are measured in encoded form, as they are sent, so the remaining room is
    // exact.
    const size_t fixed = head.size() + middle.size() + tail.size();
    const size_t room = fixed < kMaximumBodyLength ? kMaximumBodyLength - fixed : 0;
    // The message keeps up to half the room and lends what it leaves over.
    SString encodedMessage = EncodedWithin(message, room / 2);
    // With a room of 1000, a message of 200 encoded bytes leaves 800 for the details, and one that
    // fills its 500 leaves 500. Room the details do not use is not given back to the message.
    const SString encodedDetails = EncodedWithin(details, room - encodedMessage.StdString().size());
    return SString((head + encodedMessage.StdString() + middle + encodedDetails.StdString() + tail).c_str());
}

void SupportRequestDialog::Close()
{
    // A reply to a request left running after Cancel only gives its alert:
    // the dialog has already gone.
    if (!m_shown) return;
    // Cleared before hiding, so a further Close does nothing until the dialog is shown again.
    m_shown = false;
    NotifyAndHide();
}

void SupportRequestDialog::ShowProgress(bool shown)
{
    if (m_progressPanel) m_progressPanel->SetVisible(shown);
}

void SupportRequestDialog::ReleaseRequest()
{
    // The watch ends before the reference goes, so the notifications are never compared with a job
    // no longer held here.
    WatchJob(nullptr);
    m_request = nullptr;
}

void SupportRequestDialog::SendRequest()
{
    const SString email = m_emailBox ? m_emailBox->GetText() : SString();
    if (!IsUsableAddress(email))
    {
        VCtrl::FileDialog::AlertBox(kAddressAlert);
        return;
    }
    const SString body = RequestBody(m_message, email, m_details);
    LowerJobFlags();
    ShowProgress(true);
    ReleaseRequest();
    auto job = VFoundation::MakeRef<VInternet::DataDownloadJob>(this);
    job->Initialize(m_ticketURL, body);
    m_request = job;
    // The request and the watch are both set before the job is queued: it may finish on its own
    // thread at once, and a notification from an unwatched job is ignored.
    WatchJob(job.get());
    if (Bracklin::Exists())
        Bracklin::GetBracklin()->GetConnectionServer().AddJobBlocking(VObjectRef<VFoundation::VJob>(job.get()), true);
    Invalidate();
}

bool SupportRequestDialog::Report(const std::string& body)
{
    const char* title = "Something went wrong!";
    const char* text = "An error was encounted. Please try again later, or via our website";
    bool closes = true;
    // The whole reply must equal the constant; one extra byte, such as a line end, makes it an
    // error. The open-tickets reply keeps the error title but still closes the dialog, while an
    // unknown reply returns false so that the user can try again.
    if (body == kSuccessBody)
    {
        title = "Success!";
        text = "Your support request has been submitted and will be handled shortly";
    }
    else if (body == kOpenTicketsBody)
        text = "You have an existing ticket in our support system. We will contact you soon";
    else
        closes = false;
    SystemDialog::ShowAlertDialog(SString(GUIHelper::Translate(title)).CString(),
                                  SString(GUIHelper::Translate(text)).CString());
    return closes;
}

void SupportRequestDialog::ATC_Tick()
{
    // Ahead of the early return, so dropped jobs are let go even when no request is running.
    m_dropped.Prune();
    if (!m_request) return;
    if (TakeJobCompleted())
    {
        const VFoundation::VData& data = m_request->GetDownloader().GetReceivedData();
        // The data belongs to the request, so it is copied before ReleaseRequest. The null test
        // keeps a null pointer out of the string constructor.
        const std::string body(data.Bytes() ? reinterpret_cast<const char*>(data.Bytes()) : "",
                               data.Bytes() ? size_t(data.Length()) : 0);
        // TakeJobCompleted has already lowered the flag, so a tick that runs during the alert does
        // not report the same reply twice.
        const bool closes = Report(body);
        ShowProgress(false);
        ReleaseRequest();
        Invalidate();
        if (closes) Close();
    }
    else if (TakeJobAborted())
    {
        LowerJobFlags();
        // Only a request stopped on purpose (its server stopping) closes
        // silently; a failed transfer is an error the user may retry.
        const bool stopped = m_request->IsAbortRequested();
        if (!stopped) Report(std::string());
        ShowProgress(false);
        ReleaseRequest();
        Invalidate();
        // After a failed transfer the dialog stays open with its address box as it was, and the
        // next Send makes a new job.
        if (stopped) Close();
    }
}
