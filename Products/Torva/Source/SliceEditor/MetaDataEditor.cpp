/*
 * Edits the tempo, bars, beats, pitch, author and description stored with an audio file's slice
 * analysis. SetAudioFile copies the metadata into m_metaData; each control's handler then changes
 * that working copy and refreshes the whole panel. Only Save writes the copy back to the analysis
 * and has the audio file store it, so Cancel leaves the analysis as it was.
 */
#include "MetaDataEditor.h"

#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "EditorText.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "Paths.h"
#include "SliceAnalysis.h"
#include "VMidiFile.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_RECORD(MetaDataEditor, VCtrl::CtrlPanel, "MetaDataEditor")
V_IMPLEMENT_CLASS_FACTORY(MetaDataEditor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(MetaDataEditor)

namespace {

SString Number(float value)
{
    return SString::WithFormat<64>("%0.2f", static_cast<double>(value));
}

} // namespace

MetaDataEditor::MetaDataEditor() : CtrlAnchorPanel(TheClass())
{
    // With an empty resource path no skin is loaded. UpdateDisplay tests each control pointer, so
    // a control may be missing.
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent(kSkinFolder);
        path.AppendPathComponent(kSkinName);
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false);
    }
    // Wraps a field change so that the display is refreshed after it: a clamped entry shows its
    // corrected value, and pitch box and note menu follow each other. The change is captured by
    // copy because the handler outlives this constructor.
    const auto then = [this](auto&& change) {
        return [this, change](const CtrlEvent&) {
            change();
            UpdateDisplay();
        };
    };
    // Text without a number reads as 0, so it gives the lower limit of 20 here, as does a typed 5.
    Connect(&m_tempoBox, SString("BPMBox"),
            then([this] { m_metaData.m_tempo = std::clamp(ReadNumber(m_tempoBox->GetText()), 20.0f, 1000.0f); }), 0);
    Connect(&m_barsBox, SString("BarsBox"),
            then([this] { m_metaData.m_bars = std::max(ReadNumber(m_barsBox->GetText()), 0.0f); }), 0);
    Connect(&m_beatsBox, SString("BeatsBox"),
            then([this] { m_metaData.m_beats = std::max(ReadNumber(m_beatsBox->GetText()), 0.0f); }), 0);
    Connect(&m_pitchBox, SString("Root"),
            then([this] { m_metaData.m_pitch = std::clamp(ReadNumber(m_pitchBox->GetText()), 1.0f, 20000.0f); }), 0);
    Connect(&m_rootNote, SString("RootNote"),
            then([this] { m_metaData.m_pitch = VMusic::VMIDIConvert::MIDIKeyToFrequency(m_rootNote->IntValue()); }), 0);
    // Cut at a character boundary: half a UTF-8 sequence would reach the text
    // layout and the slice-analysis file.
    Connect(&m_authorBox, SString("Author"), then([this] {
                m_metaData.m_author = VFoundation::VFixedString<64>(
                    EditorText::CutToBytes(m_authorBox->GetText()).CString());
            }),
            0);
    Connect(&m_descriptionBox, SString("Description"), then([this] {
                m_metaData.m_description = VFoundation::VFixedString<64>(
                    EditorText::CutToBytes(m_descriptionBox->GetText()).CString());
            }),
            0);
    Connect(&m_guessButton, SString("GuessButton"), then([this] {
                if (m_audioFile && m_audioFile->GetAudioBuffer())
                    m_metaData.GuessKeyData(*m_audioFile->GetAudioBuffer(), m_audioFile->GetPath());
            }),
            0);
    Connect(&m_cancelButton, SString("CancelButton"), [this](const CtrlEvent&) { Close(); }, 0);
    Connect(&m_saveButton, SString("SaveButton"), [this](const CtrlEvent&) { Save(); }, 0);
    // Items are added in note order from 0, because the handler above and UpdateDisplay use the
    // menu's value as the MIDI note number.
    if (m_rootNote)
    {
        for (int note = 0; note < kNoteCount; ++note)
        {
            char name[128] = {};
            VMusic::VMIDIConvert::IntToKeyName(note, name, static_cast<int>(sizeof(name)));
            m_rootNote->AddItem(SString(name));
        }
        m_rootNote->SetValue(69);
    }
}

MetaDataEditor::~MetaDataEditor()
{
    // The timer's callback captures this panel, so it must not fire once destruction has begun.
    m_closeTimer.Stop();
}

float MetaDataEditor::ReadNumber(const SString& text)
{
    // The C locale's decimal point whatever the process's locale says.
    static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale switches the calling thread only; the previous locale must be put back before
    // returning.
    const locale_t previous = ::uselocale(c);
    const double value = std::strtod(text.CString(), nullptr);
    ::uselocale(previous);
    return static_cast<float>(value);
}

// Nearest MIDI note to a frequency in Hz, counted in semitones from 440 Hz, which is note 69. For
// 880 Hz, log2(2) * 12 = 12 gives note 81; 1 Hz works out at -36 and is clamped to 0.
int MetaDataEditor::NoteOfPitch(float pitch)
{
    const float semitones = 12.0f * std::log2(pitch * 0.0022727272f);
    const int note = static_cast<int>(std::round(semitones)) + 69;
    return std::clamp(note, 0, kNoteCount - 1);
}

void MetaDataEditor::SetAudioFile(VObjectRef<AudioFile>& file)
{
    if (file.get() != m_audioFile.get()) m_audioFile = file;
    UpdateMetaData();
    UpdateDisplay();
}

bool MetaDataEditor::IsLoop() const
{
    if (!m_audioFile) return false;
    const SString& path = m_audioFile->GetPath();
    return FileTypes::IsREXFile(path) ||
           FileTypes::DoesFileHaveExtension(SString(Defines::kFileExtensionTruncated), path);
}

// The user's analysis takes precedence over the master one. Loading and saving both choose through
// here, so edits return to the analysis they were read from. Null without a file or when it has
// neither analysis.
SliceAnalysis* MetaDataEditor::EditedAnalysis() const
{
    if (!m_audioFile) return nullptr;
    if (SliceAnalysis* user = m_audioFile->GetUserSliceAnalysis().get()) return user;
    return m_audioFile->GetMasterSliceAnalysis().get();
}

void MetaDataEditor::UpdateMetaData()
{
    SliceAnalysis* analysis = EditedAnalysis();
    if (!analysis) return;
    m_metaData = analysis->GetMetaData();
    // For a loop the file tempo comes from the master even when the user's analysis is edited. A
    // negative value means none is declared: with -1 and a master tempo of 98, m_fileTempo becomes
    // 98, while m_tempo keeps the edited analysis's value.
    if (IsLoop())
        if (SliceAnalysis* master = m_audioFile->GetMasterSliceAnalysis().get())
        {
            const AudioFileMetaData& declared = master->GetMetaData();
            m_metaData.m_fileTempo = declared.m_fileTempo >= 0.0f ? declared.m_fileTempo : declared.m_tempo;
        }
}

void MetaDataEditor::UpdateDisplay()
{
    if (m_tempoBox)
    {
        // A REX loop shows the tempo it declares; a typed one is kept and saved.
        const bool declared = IsLoop() && m_metaData.m_fileTempo >= 0.0f;
        m_tempoBox->SetText(Number(declared ? m_metaData.m_fileTempo : m_metaData.m_tempo));
    }
    if (m_barsBox) m_barsBox->SetText(Number(m_metaData.m_bars));
    if (m_beatsBox) m_beatsBox->SetText(Number(m_metaData.m_beats));
    if (m_pitchBox) m_pitchBox->SetText(Number(m_metaData.m_pitch));
    if (m_rootNote) m_rootNote->SetValue(NoteOfPitch(m_metaData.m_pitch));
    if (m_authorBox) m_authorBox->SetText(SString(m_metaData.m_author.CString()));
    if (m_descriptionBox) m_descriptionBox->SetText(SString(m_metaData.m_description.CString()));
}

// Shared by Cancel and Save; the panel disappears from the timer's callback, not within the
// button's event.
void MetaDataEditor::Close()
{
    // The timer is this panel's own: it stops when the panel goes.
    m_closeTimer.Start([this] { Disappear(); }, std::chrono::duration<float>(kCloseDelaySeconds), false,
                       false);
}

void MetaDataEditor::Save()
{
    SliceAnalysis* analysis = EditedAnalysis();
    if (!analysis) return;
    // GetMetaData is assigned through, so the analysis is updated before the file is asked to save
    // it. A non-null analysis also implies that m_audioFile is set.
    analysis->GetMetaData() = m_metaData;
    if (!m_audioFile->SaveSliceAnalysis()) VCtrl::FileDialog::AlertBox(this, kSaveFailedText);
    Close();
}
