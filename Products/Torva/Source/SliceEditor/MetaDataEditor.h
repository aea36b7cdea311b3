#pragma once
// The anchored panel that edits one loop's metadata: tempo, bars and beats,
// root pitch and note, author and description, with Guess from the audio
// and Save into the slice-analysis file beside it. It edits a working copy;
// the file's analysis changes only at Save. Editor thread.

#include "AudioFile.h"
#include "AudioFileMetaData.h"
#include "CtrlAnchorPanel.h"
#include "GuiCallback.h"

namespace VCtrl {
class CtrlButton;
class CtrlPopupButton;
class CtrlTextBox;
} // namespace VCtrl

class MetaDataEditor : public VCtrl::CtrlAnchorPanel
{
public:
    V_DECLARE_CLASS(MetaDataEditor)

    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kSkinName[] = "MetaDataAnchor.skin";
    static constexpr const char kSaveFailedText[] = "Metadata failed to save - is the directory read only?";
    static constexpr float kCloseDelaySeconds = 0.3f;
    static constexpr int kNoteCount = 127;

    MetaDataEditor();
    ~MetaDataEditor() override;

    void SetAudioFile(VFoundation::VObjectRef<AudioFile>& file);
    void UpdateMetaData();
    void UpdateDisplay();

    const AudioFileMetaData& GetWorkingCopy() const { return m_metaData; }
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const { return m_audioFile; }
    // A text as the boxes read it: the decimal number at its start in the C
    // locale, 0 when there is none, in single precision.
    static float ReadNumber(const VFoundation::SString& text);
    // The popup item of a pitch: the nearest note, within 0..126.
    static int NoteOfPitch(float pitch);

private:
    bool IsLoop() const;
    // The user analysis, else the master one; null without either.
    SliceAnalysis* EditedAnalysis() const;
    void Close();
    void Save();

    VCtrl::CtrlTextBox* m_tempoBox = nullptr;
    VCtrl::CtrlTextBox* m_barsBox = nullptr;
    VCtrl::CtrlTextBox* m_beatsBox = nullptr;
    VCtrl::CtrlTextBox* m_pitchBox = nullptr;
    VCtrl::CtrlPopupButton* m_rootNote = nullptr;
    VCtrl::CtrlTextBox* m_authorBox = nullptr;
    VCtrl::CtrlTextBox* m_descriptionBox = nullptr;
    VCtrl::CtrlButton* m_guessButton = nullptr;
    VCtrl::CtrlButton* m_cancelButton = nullptr;
    VCtrl::CtrlButton* m_saveButton = nullptr;
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    AudioFileMetaData m_metaData;
    VCtrl::GuiCallback m_closeTimer;
};
