#pragma once
// A support ticket to the maker's web service: the message and details it
// was opened with, and the contact address the user gives. Send posts the
// form on the "ConnectionServer" job server; the tick reports the answer,
// also after Cancel (a running request is not stopped by it).
//
// Every form value is percent-encoded, so no text the user or a caller gives
// can add or change a field; the body is capped.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlListBox.h"
#include "CtrlPanel.h"
#include "CtrlTextBox.h"
#include "DataDownloader.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "JobFlags.h"

// The support team's address, a build setting.
extern const VFoundation::SString kSupportEmailAddress;

class SupportRequestDialog : public DialogBase, public JobFlags, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(SupportRequestDialog)

    static constexpr const char kSubject[] = "Auto generated Bracklin support request";
    static constexpr const char kAddressAlert[] =
        "Please specify an email address. Our support team will use this to contact you";
    static constexpr const char kSuccessBody[] = "OK\n\n";
    static constexpr const char kOpenTicketsBody[] = "ERROR:has open tickets";
    // The whole form at most this long: message and details are cut, each
    // ending in kCutMarker.
    static constexpr size_t kMaximumBodyLength = 256u << 10;
    static constexpr const char kCutMarker[] = "\n[cut]";

    explicit SupportRequestDialog(VFoundation::VClass* cls = nullptr);
    ~SupportRequestDialog() override;

    void LoadSkin() override;
    void ShowDialog() override;
    void ShowDialog(const VFoundation::VString& message, const VFoundation::VString& details);
    void SendRequest();

    // The form for the texts given, fields in the service's order.
    static VFoundation::SString RequestBody(const VFoundation::SString& message, const VFoundation::SString& email,
                                            const VFoundation::SString& details);
    // An address the service can answer: not blank and with an "@".
    static bool IsUsableAddress(const VFoundation::SString& email);

    void ATC_Tick() override;

    // The address posted to: the ticket endpoint; the tests' server takes
    // its place. Refused unless https, or http to 127.0.0.1.
    bool SetTicketURL(const VFoundation::SString& url);
    bool IsSending() const { return m_request != nullptr; }

    VCtrl::CtrlTextBox* GetUserNameBox() const { return m_userNameBox.get(); }
    VCtrl::CtrlTextBox* GetEmailBox() const { return m_emailBox.get(); }
    VCtrl::CtrlListBox* GetMessageBox() const { return m_messageBox.get(); }
    VCtrl::CtrlListBox* GetDetailsBox() const { return m_detailsBox.get(); }
    VCtrl::CtrlPanel* GetProgressPanel() const { return m_progressPanel.get(); }
    VCtrl::CtrlButton* GetSendButton() const { return m_sendButton.get(); }
    VCtrl::CtrlButton* GetCancelButton() const { return m_cancelButton.get(); }
    VCtrl::CtrlLabel* GetTitle() const { return m_title.get(); }

private:
    void Close();
    void ShowProgress(bool shown);
    void ReleaseRequest();
    // The reply's alert; true when the dialog closes after it.
    static bool Report(const std::string& body);

    VFoundation::VString m_message;
    VFoundation::VString m_details;
    VFoundation::SString m_ticketURL;
    bool m_shown = false;
    DroppedJobs m_dropped;
    VFoundation::VObjectRef<VInternet::DataDownloadJob> m_request;

    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_userNameBox;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_emailBox;
    VFoundation::VObjectRef<VCtrl::CtrlListBox> m_messageBox;
    VFoundation::VObjectRef<VCtrl::CtrlListBox> m_detailsBox;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_progressPanel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_sendButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_cancelButton;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
};
