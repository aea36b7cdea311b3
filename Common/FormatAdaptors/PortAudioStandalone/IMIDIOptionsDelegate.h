#pragma once
// What the MIDI preferences window reads and changes: the shell closes and
// reopens the MIDI streams around every change. Main thread.

#include <string>
#include <vector>

// The private calls' record (VendorCallRecords.h).
struct VendorSkinRecord;

namespace VCtrl {
class VWindow;
}

class IMIDIOptionsDelegate
{
public:
    virtual ~IMIDIOptionsDelegate() = default;

    virtual void SetSyncStatus(bool sync) = 0;
    virtual bool GetSyncStatus() const = 0;
    virtual std::vector<std::string> GetMIDIOutDevices() const = 0;
    // -1: no output chosen.
    virtual int GetMIDIOutDeviceIndex() const = 0;
    virtual std::vector<std::string> GetMIDIInDevices() const = 0;
    virtual bool IsMIDIInDeviceEnabled(int index) const = 0;
    virtual bool IsMIDIInDeviceClockSourceEnabled(int index) const = 0;
    virtual void SetMIDIOutDeviceIndex(int index) = 0;
    virtual void SetMIDIInDeviceEnabled(int index, bool on) = 0;
    virtual void SetMIDIInDeviceClockSourceEnabled(int index, bool on) = 0;
    virtual void RefreshMIDIDeviceLists() = 0;
    virtual const std::string& GetMIDIInDeviceName(int index) const = 0;
    virtual const std::string& GetMIDIOutDeviceName(int index) const = 0;
    virtual void ShowMIDIPreferencesWindow() = 0;
    virtual void HideMIDIPreferencesWindow() = 0;
    virtual VCtrl::VWindow* GetPluginWindow() const = 0;
    // The window's skin and size; an empty path leaves the window empty.
    virtual VendorSkinRecord GetMIDIResourcePath() = 0;
};
