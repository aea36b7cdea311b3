// Pad and engine rows keep whether a depth is set as they change, so the
// voice stages sum a row only when it is modulated. Every road that changes a
// row must leave that flag true to the row: the value read through it must be
// the full sum of the row, bit for bit, after each.

#include "Engine.h"
#include "KitTestSupport.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "VectorOp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kColumns = Defines::kNumberOfQuellixSources;

// As the block precomputes them: column 0 is 1, the others differ.
struct Factors
{
    Factors()
    {
        values[0] = 1.0f;
        for (int c = 1; c < kColumns; ++c) values[c] = 0.2f + 0.01f * static_cast<float>(c);
    }
    alignas(32) float values[kColumns];
};

template <class Object, class Parameter>
float FullSum(const Object& object, Parameter p, const float* factors)
{
    return VDSP::VectorOp::VectorParameterSum(object.GetParameterAndItsModulation(p), factors, kColumns);
}

template <class Object>
struct Road
{
    const char* name;
    std::function<void(Object& object, Object& other)> edit;
    bool modulated; // the row under test ends with a depth
};

// Each road starts from a fresh object with its base off the default and a
// modulated other one, then reads the gain row through the flag.
template <class Object, class Parameter>
void CheckRoads(const std::function<std::unique_ptr<Object>(unsigned)>& make, Parameter gain,
                const std::vector<Road<Object>>& roads)
{
    const Factors factors;
    for (const Road<Object>& road : roads)
    {
        SCOPED_TRACE(road.name);
        auto object = make(0);
        auto other = make(1);
        object->SetParameter(gain, 0.6f, Defines::ActualParameter);
        other->SetParameter(gain, 0.3f, Defines::ActualParameter);
        other->SetParameter(gain, 0.5f, Defines::Macro2);
        road.edit(*object, *other);
        float read = 0.0f;
        {
            TorvaTest::ScopedRealtimeCheck check("the modulated read");
            read = object->GetModulatedParameterValue(gain, factors.values);
        }
        EXPECT_EQ(read, FullSum(*object, gain, factors.values));
        EXPECT_EQ(read != object->GetParameter(gain, Defines::ActualParameter), road.modulated)
            << "the road must leave the row as stated, or the check above proves nothing";
    }
}

std::unique_ptr<Pad> MakePad(unsigned index)
{
    return std::make_unique<Pad>(0, index, nullptr, nullptr);
}

// Stream records are only handed on, never read here.
alignas(8) char g_songRecord[8];

std::unique_ptr<Engine> MakeEngine(unsigned index)
{
    return std::make_unique<Engine>(index, nullptr, reinterpret_cast<VDSP::SongInfo*>(g_songRecord));
}

template <class Object>
void Restore(Object& target, Object& source, const char* instance)
{
    auto root = KitTest::Store(source, instance);
    target.Serialize(*KitTest::Child(*root, instance), VFoundation::ISerializable::kSerializeRestore);
}

} // namespace

TEST(ModulatedRow, EveryRoadThatChangesAPadRowKeepsItsFlag)
{
    using R = Road<Pad>;
    CheckRoads<Pad>(MakePad, Pad::Gain,
                    {
                        R{"a depth set", [](Pad& p, Pad&) { p.SetParameter(Pad::Gain, -0.4f, Defines::Macro4); }, true},
                        R{"a depth set and cleared",
                          [](Pad& p, Pad&) {
                              p.SetParameter(Pad::Gain, 0.4f, Defines::Macro4);
                              p.SetParameter(Pad::Gain, 0.0f, Defines::Macro4);
                          },
                          false},
                        R{"the source's modulation removed",
                          [](Pad& p, Pad&) {
                              p.SetParameter(Pad::Gain, 0.4f, Defines::Macro4);
                              p.RemoveAllModulation(Defines::Macro4);
                          },
                          false},
                        R{"a restore", [](Pad& p, Pad& o) { Restore(p, o, "Pad"); }, true},
                        R{"a restore over a modulated row",
                          [](Pad& p, Pad& o) {
                              p.SetParameter(Pad::Gain, 0.4f, Defines::Macro4);
                              o.SetParameter(Pad::Gain, 0.0f, Defines::Macro2);
                              Restore(p, o, "Pad");
                          },
                          false},
                        R{"a copy", [](Pad& p, Pad& o) { p.CopyFrom(o, false); }, true},
                        R{"a swap", [](Pad& p, Pad& o) { p.SwapWith(o, false); }, true},
                        R{"a swap from the other side", [](Pad& p, Pad& o) { o.SwapWith(p, false); }, true},
                        R{"a reset",
                          [](Pad& p, Pad&) {
                              p.SetParameter(Pad::Gain, 0.4f, Defines::Macro4);
                              p.ResetState(false);
                              p.SetParameter(Pad::Gain, 0.6f, Defines::ActualParameter);
                          },
                          false},
                    });
}

TEST(ModulatedRow, EveryRoadThatChangesAnEngineRowKeepsItsFlag)
{
    using R = Road<Engine>;
    CheckRoads<Engine>(
        MakeEngine, Engine::Gain,
        {
            R{"a depth set", [](Engine& e, Engine&) { e.SetParameter(Engine::Gain, 0.7f, Defines::Macro1); }, true},
            R{"the source's modulation removed",
              [](Engine& e, Engine&) {
                  e.SetParameter(Engine::Gain, 0.7f, Defines::Macro1);
                  e.RemoveAllModulation(Defines::Macro1);
              },
              false},
            R{"a restore", [](Engine& e, Engine& o) { Restore(e, o, "Engine"); }, true},
            R{"a copy", [](Engine& e, Engine& o) { e.CopyFrom(o, true); }, true},
            R{"a swap", [](Engine& e, Engine& o) { e.SwapWith(o, true); }, true},
        });
}

// The audio thread sets depths and reads the row through its flag while an
// editor timer reads the cells: no race, and every read is the row's sum.
TEST(ModulatedRow, ReadsBesideAnEditorReadingTheCells)
{
    const Factors factors;
    Pad pad(0, 0, nullptr, nullptr);
    pad.SetParameter(Pad::Gain, 0.6f, Defines::ActualParameter);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        float seen = 0.0f;
        while (!done.load()) seen += pad.GetParameter(Pad::Gain, Defines::Macro2);
        EXPECT_GE(seen, 0.0f);
    });
    int wrong = 0;
    for (int i = 0; i < 20000; ++i)
    {
        pad.SetParameter(Pad::Gain, i % 2 ? 0.5f : 0.0f, Defines::Macro2);
        wrong += pad.GetModulatedParameterValue(Pad::Gain, factors.values) != FullSum(pad, Pad::Gain, factors.values);
    }
    done.store(true);
    editor.join();
    EXPECT_EQ(wrong, 0);
}
