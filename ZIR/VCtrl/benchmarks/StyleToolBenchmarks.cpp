// The style tools on the editor thread: the inspector's table of 300 named
// styles rebuilt, the editor showing a 48-attribute style, the font picker
// built and one search keystroke.
#include "CtrlFontPicker.h"
#include "CtrlSearchBox.h"
#include "CtrlStyleEditor.h"
#include "CtrlStyleInspector.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The base's 32 attributes and 16 ints of its own.
class WideStyle : public CtrlStyle
{
public:
    // Indices below kNumBaseAttributes go to the base class, the next 16 are answered here, and
    // anything higher returns null.
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        ::CtrlStyleAttribute* defaultValue = nullptr) const override
    {
        // Static because the caller gets a pointer into these strings: they must outlive the call,
        // and the vector is not changed once built.
        static const std::vector<std::string> keys = [] {
            std::vector<std::string> k;
            for (int i = 0; i < 16; ++i) k.push_back("intWide" + std::to_string(i));
            return k;
        }();
        if (index < kNumBaseAttributes) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
        // Checked before the table is indexed. With 32 base attributes, index 47 reads keys[15]
        // and 48 returns null.
        if (index >= kNumBaseAttributes + 16) return nullptr;
        // Both out-parameters are optional and default to null, so each is tested before it is
        // written.
        if (type) *type = ::CtrlStyleAttribute::kInt;
        if (defaultValue) defaultValue->SetAttribute(0);
        return keys[index - kNumBaseAttributes].c_str();
    }
    void GetAttributeRange(unsigned& first, unsigned& end) const override
    {
        // A half-open range covering just the added attributes: 32 up to but not including 48. It
        // must agree with the bounds tested in GetAttributeInformation.
        first = kNumBaseAttributes;
        end = kNumBaseAttributes + 16;
    }
};

void BM_BuildStyleTableOf300Styles(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        // Holds a reference to every style for the whole run. The enclosing block releases them
        // and the inspector before the library is uninitialized.
        std::vector<VObjectRef<CtrlStyle>> styles;
        for (int i = 0; i < 300; ++i)
        {
            styles.push_back(VFoundation::MakeRef<CtrlStyle>());
            styles.back()->SetObjectName(SString(("BenchStyle" + std::to_string(i)).c_str()));
            // Google Benchmark may call this function several times to settle the iteration count,
            // and each call registers the same 300 names; replacing on a clash allows for that.
            VFoundation::NamedObject<CtrlStyle>::RegisterObject(styles.back(),
                                                                VFoundation::NamedObject<CtrlStyle>::kNameClashReplace);
        }
        auto inspector = VCtrl::CtrlStyleInspector::NewTyped();
        // The same inspector serves every pass, so the time is for rebuilding the table and not
        // for constructing the control.
        for (auto _ : state) inspector->BuildStyleTable();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_BuildStyleTableOf300Styles)->Unit(benchmark::kMillisecond);

void BM_EditThisStyleOf48Attributes(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto editor = VCtrl::CtrlStyleEditor::NewTyped();
        // Held as a plain CtrlStyle, so the 16 added attributes can be reached only through the
        // two virtual overrides.
        VObjectRef<CtrlStyle> wide = VFoundation::MakeRef<WideStyle>();
        // An untimed first showing, so the timed passes all start from an editor that has already
        // shown this style.
        editor->EditThisStyle(wide);
        for (auto _ : state) editor->EditThisStyle(wide);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_EditThisStyleOf48Attributes)->Unit(benchmark::kMillisecond);

void BM_FontPickerBuilt(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    // The returned reference is a temporary dropped at the end of the statement, so each pass pays
    // for releasing the picker as well as building it.
    for (auto _ : state) benchmark::DoNotOptimize(VCtrl::CtrlFontPicker::NewTyped());
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_FontPickerBuilt)->Unit(benchmark::kMillisecond);

void BM_FontPickerSearchKeystroke(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto picker = VCtrl::CtrlFontPicker::NewTyped();
        // Made before the loop to keep string building out of the time. The index flips before
        // use, so the first pass sends "Dej", the next "D", and no two passes in a row send the
        // same text.
        const VFoundation::SValue texts[2] = {VFoundation::SValue(SString("D")), VFoundation::SValue(SString("Dej"))};
        int i = 0;
        // The character event is sent straight to the search box's listeners, so no key handling
        // in the box itself is measured.
        for (auto _ : state)
            picker->GetSearchBox().NotifyListeners(VCtrl::CtrlEvent::eChar, texts[i ^= 1], 0);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_FontPickerSearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
