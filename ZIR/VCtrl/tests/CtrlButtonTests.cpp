// The push button in a headless root: what each click sends and when, its
// colours in each state, and the cached layers its state names.
#include "CountingButton.h"
#include "CtrlButton.h"
#include "GraphicsRenderer.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::CountingButton;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// Each event the button sends, with the value a listener reads at that moment.
class Listener : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        const uint32_t id = e.GetEventID();
        // The fixture subscribes with every mask bit set, so other events such as pointer moves
        // can arrive too. They are dropped here to keep the expected logs short.
        if (id != CtrlEvent::eMouseLButtonDown && id != CtrlEvent::eMouseLButtonUp &&
            id != CtrlEvent::eMouseLButtonDblClick && id != CtrlEvent::eValueChanged)
            return;
        // The cast is unchecked, so this listener may be added to buttons only.
        const auto* button = static_cast<const CtrlButton*>(e.GetSender());
        // An entry is the event id, a colon and the value: "2:0" is a left press read while off,
        // "4:1" a release read while on. The value change is written "V" because its id is a long
        // number.
        const std::string name = id == CtrlEvent::eValueChanged ? "V" : std::to_string(id);
        log.push_back(name + ":" + (button->BoolValue() ? "1" : "0"));
    }
    Log log;
};

// A 200 by 100 root with one 60 by 20 button at (50, 40), and a listener that logs what the button
// sends.
class Button : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // A static call, so what it resets is shared by the tests in this process. Resetting it
        // here gives each test the same start.
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 100), nullptr);
        m_button = VFoundation::MakeRef<CountingButton>();
        // Position then size: the button covers x 50 to 109 and y 40 to 59 in the root.
        m_button->Init(1, {50, 40, 60, 20}, m_root.get());
        m_button->AddListener(&m_listener, ~0ull);
    }
    // Takes things down in the reverse order of SetUp: the button reference goes first, then the
    // root is uninitialized and dropped, and the library closes last, when the fixture no longer
    // holds a control.
    void TearDown() override
    {
        m_button = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CountingButton> m_button;
    // The button is given the plain address of this member. It stays valid because TearDown ends
    // the controls before the fixture's members are destroyed.
    Listener m_listener;
};

// Runs the eight combinations of three switches. The change goes out either at the press or at the
// release, and a release outside undoes the click without a second change event.
TEST_F(Button, EachClickSendsOneChangeAtTheMomentItsSettingsSay)
{
    struct Case
    {
        bool momentary, sendOnDown, inside;
        Log events;
        // The value once the click is over, which can differ from the last one logged.
        bool after;
    };
    // In the fourth row V:1 goes out at the press and the release still reads 1. Only then is the
    // value put back to 0, so the listener last heard 1 while the button reads off. A momentary
    // button that sends on release is already back at 0 when its change goes out, hence V:0; sent
    // on press, it reads V:1.
    const Case cases[] = {
        {false, false, true, {"2:0", "4:1", "V:1"}, true},
        {false, false, false, {"2:0", "4:1"}, false}, // dragged off: undone, silently
        {false, true, true, {"2:0", "V:1", "4:1"}, true},
        {false, true, false, {"2:0", "V:1", "4:1"}, false},
        {true, false, true, {"2:0", "4:1", "V:0"}, false},
        {true, false, false, {"2:0", "4:1"}, false},
        {true, true, true, {"2:0", "V:1", "4:1"}, false},
        {true, true, false, {"2:0", "V:1", "4:1"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "momentary " << c.momentary << " on press " << c.sendOnDown << " inside "
                                        << c.inside);
        m_button->SetValue(false);
        m_button->SetIsMomentary(c.momentary);
        m_button->SendOnMouseDown(c.sendOnDown);
        // Cleared after the settings and before the drive, so the log holds this case's click
        // alone.
        m_listener.log.clear();
        RootDriver drive(*m_root);
        drive.Move({60, 50});
        drive.Press({60, 50});
        // The button is modal from press to release. The rows that end outside still log event 4,
        // so the release reaches it there too.
        EXPECT_TRUE(m_button->IsModal());
        // Outside both ways: past the right edge, then below it.
        drive.Move(c.inside ? TPoint<int>{109, 59} : TPoint<int>{150, 90});
        // The inside point is the last one the button covers: 50 + 60 - 1 = 109 and 40 + 20 - 1 =
        // 59.
        drive.Release(c.inside ? TPoint<int>{109, 59} : TPoint<int>{150, 90});
        EXPECT_FALSE(m_button->IsModal());
        EXPECT_EQ(m_listener.log, c.events);
        EXPECT_EQ(m_button->BoolValue(), c.after);
    }
}

TEST_F(Button, ADoubleClickIsTwoFullClicksThenTheDoubleClickEvent)
{
    RootDriver drive(*m_root);
    drive.Move({60, 50});
    // With the default settings the first click turns the value from 0 to 1 and the second from 1
    // to 0. Event 8 follows and changes nothing, so the button ends where it began.
    drive.DoubleClick({60, 50});
    // The host's last release arrives with no press of ours: event 4 alone.
    const Log expected = {"2:0", "4:1", "V:1", "2:1", "4:0", "V:0", "8:0", "4:0"};
    EXPECT_EQ(m_listener.log, expected);
    EXPECT_FALSE(m_button->BoolValue());

    m_listener.log.clear();
    m_button->SetValue(true);
    EXPECT_TRUE(m_listener.log.empty()) << "code changes send nothing";
}

// Draws the button in its four mixes of on or off and hovered or not, and compares the whole
// drawing log as text.
TEST_F(Button, FillBorderAndTextFollowTheStateAndThePointer)
{
    m_button->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    m_button->SetStyleAttribute(CtrlStyle::colFill, SColour(200, 40, 40, 128));
    m_button->SetStyleAttribute(CtrlStyle::colAltFill, SColour(40, 200, 40, 230));
    m_button->SetStyleAttribute(CtrlStyle::colBorder, SColour(100, 100, 200, 255));
    m_button->SetStyleAttribute(CtrlStyle::colAltBorder, SColour(200, 100, 100, 255));
    m_button->SetStyleAttribute(CtrlStyle::colText, SColour(10, 20, 30, 255));
    m_button->SetText(SString("M"));
    struct Case
    {
        bool on, inside;
        // Channels are cut to whole numbers. The hovered fills fit 255 - (255 - c) / 1.7: 200
        // gives 222.6, so 222, and 40 gives 128.5, so 128. The hovered borders fit c / 1.4: 100
        // gives 71.4, so 71, and 200 gives 142.9, so 142.
        std::string fill, border, text;
    };
    // Hovered: lightened by 0.7, alpha 0.5 becomes 0.6 (153 after truncation)
    // and 0.9 saturates; the border darkened by 0.4. No "colAltText": the
    // standard control text.
    const Case cases[] = {
        {false, false, "rgba(200,40,40,128)", "rgba(100,100,200,255)", "rgba(10,20,30,255)"},
        {true, false, "rgba(40,200,40,230)", "rgba(200,100,100,255)", "rgba(0,0,0,255)"},
        {false, true, "rgba(222,128,128,153)", "rgba(71,71,142,255)", "rgba(10,20,30,255)"},
        {true, true, "rgba(128,222,128,255)", "rgba(142,71,71,255)", "rgba(0,0,0,255)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " inside " << c.inside);
        m_button->SetValue(c.on);
        // The handlers are called directly, with no root or pointer involved. Both branches are
        // needed because the button keeps its hover state from one case to the next.
        if (c.inside)
            m_button->OnMouseEntered();
        else
            m_button->OnMouseExited();
        RecordingGraphicsContext context;
        m_button->Draw(context);
        // Coordinates are the button's own, from (0, 0). The border starts at 0.5 and measures 59
        // by 19, so a line of width 1 centred on it stays inside 60 by 20. Comparing the log in
        // order also fixes the layering: fill, border, text.
        const Log expected = {"DrawRectSolid(0, 0, 60, 20) " + c.fill, "DrawRect(0.5, 0.5, 59, 19) " + c.border + " w=1 s=0",
                              "DrawText(0, 0, 60, 20, 1, 1) " + c.text + " \"M\""};
        EXPECT_EQ(context.GetLog(), expected);
    }
}

// A style that names a highlight: the pointer over an off button shows it, an
// on button (also one held down) keeps its on colours, so lightening never
// brings a fill to its label's colour.
TEST_F(Button, AHighlightTheStyleNamesIsTheHoverFillAndAnOnButtonKeepsItsOwn)
{
    m_button->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    m_button->SetStyleAttribute(CtrlStyle::colFill, SColour(59, 64, 72, 255));
    m_button->SetStyleAttribute(CtrlStyle::colAltFill, SColour(240, 160, 32, 255));
    // Naming this colour replaces the computed lightening: the hovered off button shows exactly
    // 74, 80, 90.
    m_button->SetStyleAttribute(CtrlStyle::colFillHighlight, SColour(74, 80, 90, 255));
    m_button->SetStyleAttribute(CtrlStyle::colBorder, SColour(100, 100, 200, 255));
    m_button->SetStyleAttribute(CtrlStyle::colAltBorder, SColour(200, 100, 100, 255));
    m_button->SetText(SString("M"));
    struct Case
    {
        bool on, inside;
        std::string fill, border;
    };
    // The highlight concerns the fill alone. In the last row the on fill stays as it is while the
    // border still darkens under the pointer, 200 / 1.4 giving 142.
    const Case cases[] = {
        {false, false, "rgba(59,64,72,255)", "rgba(100,100,200,255)"},
        {false, true, "rgba(74,80,90,255)", "rgba(71,71,142,255)"},
        {true, false, "rgba(240,160,32,255)", "rgba(200,100,100,255)"},
        {true, true, "rgba(240,160,32,255)", "rgba(142,71,71,255)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " inside " << c.inside);
        m_button->SetValue(c.on);
        if (c.inside)
            m_button->OnMouseEntered();
        else
            m_button->OnMouseExited();
        RecordingGraphicsContext context;
        m_button->Draw(context);
        ASSERT_FALSE(context.GetLog().empty());
        EXPECT_EQ(context.GetLog()[0], "DrawRectSolid(0, 0, 60, 20) " + c.fill);
        EXPECT_EQ(context.GetLog()[1], "DrawRect(0.5, 0.5, 59, 19) " + c.border + " w=1 s=0");
    }
    // The application style's default highlight, which every style inherits,
    // is not a highlight the style names.
    EXPECT_FALSE(CtrlStyle::GetApplicationStyle()->SetsAttribute(CtrlStyle::colFillHighlight));
    // True because the attribute was set on this button above. SetsAttribute tells a value that
    // was set from a default that merely applies.
    EXPECT_TRUE(m_button->GetEffectiveStyle()->SetsAttribute(CtrlStyle::colFillHighlight));
}

// The layer names act as cache keys: first the names are checked for several states, then the
// render count shows which draws reuse a layer.
TEST_F(Button, LayerNamesEncodeTheStateAndAnUnchangedStateIsNotDrawnAgain)
{
    EXPECT_TRUE(m_button->GetLayerStateInfo().empty()) << "no cache name: drawn directly";
    // The width goes from 60 to 40, and the size becomes part of each layer name.
    m_button->SetRect(50, 40, 40, 20);
    m_button->SetDrawingCacheUID(SString("Mute"));
    // Collects the names in drawing order and, on the way, checks that each layer covers the whole
    // button in its own coordinates.
    const auto names = [this] {
        std::vector<std::string> out;
        for (const auto& [name, rect] : m_button->GetLayerStateInfo())
        {
            EXPECT_EQ(rect, TRect<int>(0, 0, 40, 20));
            out.push_back(name.StdString());
        }
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), Names{"Mute_40x20_off"});
    m_button->OnMouseEntered();
    m_button->SetValue(true);
    EXPECT_EQ(names(), Names{"Mute_40x20_on_inside"});
    m_button->SetText(SString("M"));
    // Text gets a layer of its own after the background. Its name has no "_inside", so hovering
    // changes the background layer's name and leaves the text layer's alone.
    EXPECT_EQ(names(), (Names{"Mute_40x20_on_inside", "Mute_40x20_on_text_M"}));
    m_button->OnMouseExited();
    m_button->SetValue(false);
    EXPECT_EQ(names(), (Names{"Mute_40x20_off", "Mute_40x20_off_text_M"}));

    RecordingGraphicsContext context;
    // Drawing through the renderer is what uses the cache. The first draw renders two layers,
    // background and text, so the count is 2.
    m_button->GetRenderer()->Draw(context, m_button.get());
    EXPECT_EQ(m_button->renders, 2);
    m_button->GetRenderer()->Draw(context, m_button.get());
    // Setting the value it already has leaves the names as they were, so nothing is rendered for
    // it.
    m_button->SetValue(false);
    m_button->GetRenderer()->Draw(context, m_button.get());
    EXPECT_EQ(m_button->renders, 2) << "the same state comes from the cache";
    // On and not hovered gives two names that have not been rendered yet, so the count goes from 2
    // to 4. Asking for names earlier rendered nothing.
    m_button->SetValue(true);
    m_button->GetRenderer()->Draw(context, m_button.get());
    EXPECT_EQ(m_button->renders, 4);
    m_button->SetValue(false);
    m_button->GetRenderer()->Draw(context, m_button.get());
    EXPECT_EQ(m_button->renders, 4) << "both states are kept";
}

} // namespace
