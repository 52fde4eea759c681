/*
 * Tests of a single dialog in the DialogTest fixture: which events Show, Close, clicks, buttons
 * and drawing raise, and in what order. They also cover texts taken from string resources, window
 * placement, saving and restoring a dialog, cloning and making a game's dialog class by its window
 * name. Each test calls Load first and clears the shared trace with trace.Take() before the steps
 * it checks. DialogScriptTest adds a Lua state with "ui" bound to the manager, and passes every
 * dialog event to script handlers through CDialogBase::FireScriptEvent.
 */
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CModalDialogsShadow.h"
#include "quest/world/CQeCursor.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Lines = std::vector<std::string>;
using vorn::aSerialize::aSerializeUnit;

// Show raises the before-show (0) and show (1) events only while the dialog is hidden, and resets
// the user action to -1. Close raises event 2 only while the dialog is shown.
TEST_F(DialogTest, ShowAndCloseSendEventsOnlyOnAChange)
{
    Load();
    CDialogBase* const journal = Dialog("Journal");
    // A non-default action, so that the reset to -1 by the first Show can be seen.
    journal->SetUserAction(5);
    // Drops the events of Load and setup, so that the next check sees only what Show raises.
    trace.Take();

    journal->Show();
    EXPECT_EQ(trace.Take(), (Lines{"Journal.0-", "Journal.1+"})) << "before show while hidden, shown once visible";
    EXPECT_EQ(journal->GetUserAction(), -1);
    journal->SetUserAction(7);
    trace.Take();
    journal->Show();
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_EQ(journal->GetUserAction(), 7) << "a second Show keeps the action";

    journal->Close();
    EXPECT_EQ(trace.Take(), (Lines{"Journal.2"}));
    EXPECT_FALSE(journal->IsShown());
    journal->Close();
    EXPECT_TRUE(trace.Take().empty());
}

// The game cursor's shape events, into the dialogs' trace.
struct DialogCursorTrace : vorn::Utils::aEventReceiver
{
    // Records the cursor event code and the new shape. data is read as a std::string, so this
    // handler fits only the type-change event it is connected to.
    int OnCursor(CQeCursor*, int32_t code, void* data)
    {
        lines->push_back("cursor." + std::to_string(code) + ":" + *static_cast<std::string*>(data));
        return 0;
    }
    // Points into the fixture's trace, so that cursor lines and dialog lines share one order.
    std::vector<std::string>* lines = nullptr;
};

// Showing a modal dialog turns the cursor to "arrow" before the shade or the dialog raise any
// event. A non-modal dialog does not touch the cursor.
TEST_F(DialogTest, AModalShowTurnsTheGameCursorToTheArrowFirst)
{
    Load();
    CQeCursor cursor;
    // Starts from another shape so that the change to "arrow" raises EVENT_TypeChanged.
    cursor.SetType("hand");
    DialogCursorTrace shapes;
    shapes.lines = &trace.lines;
    vorn::Utils::aEventSender<CQeCursor>::Connect(&cursor, &shapes, &DialogCursorTrace::OnCursor,
                                                  CQeCursor::EVENT_TypeChanged);
    trace.Take();

    Dialog("Journal")->Show();
    EXPECT_EQ(trace.Take(), (Lines{"Journal.0-", "Journal.1+"})) << "a non-modal dialog leaves the shape";
    Dialog("HintBox")->Show();
    // The shade, shown from the manager's listener, is already on the arrow.
    EXPECT_EQ(trace.Take(), (Lines{"cursor.2:arrow", "ModalDialogsShadow.0-", "ModalDialogsShadow.1+",
                                   "HintBox.0-", "HintBox.1+"}));
}

TEST_F(DialogTest, ClicksOnWidgetsNotNamedByTheServerAreDialogClicks)
{
    Load();
    // The last child of the GamePanel window has no name in the GUI text, so the server gives it
    // one starting with "auto_".
    const std::string unnamed = Dialog("GamePanel")->GetWindow()->GetChildren().back()->GetName();
    // rfind with position 0 only matches at the start, so this is a prefix test.
    ASSERT_EQ(unnamed.rfind("auto_", 0), 0u) << "the server names an unnamed widget";
    struct Case
    {
        std::string widget;
        Lines expected;
    };
    // A click on a named widget raises event 3 with the widget's name. A widget whose name starts
    // with the exact lowercase "auto_" raises nothing, whether that name came from the file or
    // from the server.
    const Case cases[] = {
        {"Hint", {"GamePanel.3:Hint"}},
        {"Caption", {"GamePanel.3:Caption"}},
        {"GamePanel", {"GamePanel.3:GamePanel"}},
        {"auto_deco", {}},
        {unnamed, {}},
        {"Auto_tip", {"GamePanel.3:Auto_tip"}}, // the prefix test is case-sensitive
    };
    for (const Case& c : cases)
    {
        // The dialog's own window is not one of its parts, so it is fetched from the dialog
        // itself.
        vorn::GUI::Widget* const widget =
            c.widget == "GamePanel" ? Dialog("GamePanel")->GetWindow() : Part("GamePanel", c.widget);
        ASSERT_NE(widget, nullptr) << c.widget;
        Click(widget);
        EXPECT_EQ(trace.Take(), c.expected) << c.widget;
    }
}

// RegisterButton returns false for a widget that is already a button and for a null widget. A
// button click raises the click, then event 4 with the button's action, and closes the dialog only
// when the last argument was true.
TEST_F(DialogTest, ButtonsSetTheirActionAndMayClose)
{
    Load();
    CDialogBase* const box = Dialog("HintBox");
    vorn::GUI::Widget* const ok = Part("HintBox", "HintOK");
    vorn::GUI::Widget* const more = Part("HintBox", "HintMore");
    EXPECT_TRUE(box->RegisterButton(ok, "Click", 0, true));
    // Refused, so HintOK keeps action 0 and its closing flag: the click below reports 0, not 3.
    EXPECT_FALSE(box->RegisterButton(ok, "Click", 3, false)) << "a widget is a button once";
    EXPECT_TRUE(box->RegisterButton(more, "Click", 2, false));
    EXPECT_FALSE(box->RegisterButton(nullptr, "Click", 1, false));
    box->Show();
    trace.Take();

    // HintMore was registered with false, so the dialog stays shown after its action 2.
    Click(more);
    EXPECT_EQ(trace.Take(), (Lines{"HintBox.3:HintMore", "HintBox.4:2"}));
    EXPECT_TRUE(box->IsShown());
    Click(ok);
    EXPECT_EQ(trace.Take(), (Lines{"HintBox.3:HintOK", "HintBox.4:0", "ModalDialogsShadow.2", "HintBox.2"}))
        << "the click first (subscribed at Init), then the action, then the close (the shade, at alpha 0, "
           "hides at once while the manager and the shade hear the close first)";
    EXPECT_EQ(box->GetUserAction(), 0);
    EXPECT_FALSE(box->IsShown());
}

TEST_F(DialogTest, RenderEventsOfTheWindowAreDialogEvents)
{
    Load();
    CDialogBase* const journal = Dialog("Journal");
    // The dialog's window has NotifyRender set, while an ordinary child widget does not.
    EXPECT_TRUE(journal->GetWindow()->IsNotifyRender()) << "the window only raises them with NotifyRender";
    EXPECT_FALSE(Part("GamePanel", "Hint")->IsNotifyRender());
    journal->Show();
    trace.Take();
    // Draws one frame. The dialog's 5 and 6 fall between the manager's ui.0, ui.1 and ui.3.
    RenderFrame();
    EXPECT_EQ(trace.Take(), (Lines{"ui.0", "Journal.5", "ui.1", "Journal.6", "ui.3"}))
        << "the manager hears the end of drawing first";
}

TEST_F(DialogTest, CaptionAndInfoTextComeFromStringResources)
{
    Load();
    AddString("HINT_TITLE", L"A hint");
    CDialogBase* const box = Dialog("HintBox");
    // The argument is a string resource id, not the text itself. InfoText is found even though it
    // is nested under another widget of HintBox.
    box->SetInfoText("HINT_TITLE");
    EXPECT_EQ(Part("HintBox", "InfoText")->GetText(), L"A hint") << "found below another widget";
    // An unknown id empties the text instead of keeping the old one.
    box->SetInfoText("NO_SUCH_TEXT");
    EXPECT_EQ(Part("HintBox", "InfoText")->GetText(), L"");

    // Cleared so that Contains sees only the messages of the two calls below.
    log.Clear();
    box->SetCaption("HINT_TITLE");
    // HintBox has no Caption widget and Journal has no InfoText widget, so each call only logs.
    EXPECT_TRUE(log.Contains("qe::CDialogBase::SetCaption(). Dialog \"HintBox\", Caption widget not exists!"));
    Dialog("Journal")->SetInfoText("HINT_TITLE");
    EXPECT_TRUE(log.Contains("qe::CDialogBase::SetInfoText(). Dialog \"Journal\", Info text widget not exists!"));
}

TEST_F(DialogTest, SetPositionMovesTheWindowOnly)
{
    Load();
    CDialogBase* const journal = Dialog("Journal");
    // Sets only the top-left corner. The 400 by 300 size is left unchanged.
    journal->SetPosition(40, -20);
    EXPECT_EQ(journal->GetWindow()->GetArea(), vorn::Rect(40, -20, 400, 300));
    journal->SetPosition(100000, -100000);
    // Coordinates are clamped to a 16-bit signed range: 100000 becomes 32767 and -100000 becomes
    // -32768.
    EXPECT_EQ(journal->GetWindow()->GetArea(), vorn::Rect(32767, -32768, 400, 300)) << "held to the widget's range";
}

TEST_F(DialogTest, SavedStateRestoresVisibilityWithoutEvents)
{
    Load();
    CDialogBase* const journal = Dialog("Journal");
    journal->Show();
    journal->SetUserAction(4);
    journal->SetUserTag("from the map");
    // The same SerializeDialogBase call writes in ModeWrite and, after Rewind, reads back what it
    // wrote.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    SerializeDialogBase(unit, *journal);
    unit.Finish();

    // Changes every saved field, so the read below must bring each one back.
    journal->Close();
    journal->SetUserAction(-1);
    journal->SetUserTag("");
    trace.Take();
    unit.Rewind();
    SerializeDialogBase(unit, *journal);
    unit.Finish();
    EXPECT_TRUE(journal->IsShown());
    EXPECT_EQ(journal->GetUserAction(), 4);
    EXPECT_EQ(journal->GetUserTag(), "from the map");
    // Restoring sets the shown flag directly, without Show or Close and their events.
    EXPECT_TRUE(trace.Take().empty()) << "no dialog event on restoring";
}

// Clone keeps the concrete class, the name and the number of subscriptions. Destroying the copy
// leaves the original's click subscription working.
TEST_F(DialogTest, ACopyLeavesTheOriginalsSubscriptions)
{
    Load();
    auto* const shade = dynamic_cast<CModalDialogsShadow*>(Dialog("ModalDialogsShadow"));
    ASSERT_NE(shade, nullptr);
    std::unique_ptr<CDialogBase> copy(CDialogBase::Clone(shade));
    ASSERT_NE(dynamic_cast<CModalDialogsShadow*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetName(), "ModalDialogsShadow");
    EXPECT_EQ(copy->GetSubscriptions().size(), shade->GetSubscriptions().size());
    copy.reset();
    trace.Take();
    Click(shade->GetWindow());
    EXPECT_EQ(trace.Take(), (Lines{"ModalDialogsShadow.3:ModalDialogsShadow"}));
    // "DialogBase" is not a name the factory makes, so Create returns null.
    EXPECT_EQ(CDialogBase::Create("DialogBase"), nullptr) << "the base is never made by name";
}

// A game dialog as the game writes them: made by its window's name, with a
// handler of its own, a closing button, its own script table and a saved field.
class CTestPanel : public CDialogBase
{
    // Registers the class under "TestPanel", the name of the window in the GUI text the test below
    // loads.
    VORN_FACTORY_CLASS(CTestPanel, CDialogBase, "TestPanel")

public:
    // The base Init comes first, so the base's click subscription comes before these handlers. The
    // Hint widget becomes a closing button with action 7.
    void Init(Widget* window) override
    {
        CDialogBase::Init(window);
        SubscribeEvent(window->FindChild("Hint", true), "MouseEnter", &CTestPanel::OnHintHover);
        // BeginRender also increments hovers, so every drawn frame would count. The test below
        // draws no frame, so hovers stays at the MouseEnter count.
        SubscribeEvent(window, "BeginRender", &CTestPanel::OnHintHover);
        RegisterButton(window->FindChild("Hint", true), "Click", 7, true);
    }
    // The base part goes first, as its own child section, then the hovers counter as one integer.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override
    {
        SerializeDialogBase(unit, *this);
        vorn::aSerialize::SerializeInteger(unit, hovers);
    }
    void GetMetaTable(lua_State* L) override { RegisterLuaClass(L); }
    static void RegisterLuaClass(lua_State* L)
    {
        // IsNew is true only the first time the class is made in a state, so the methods are
        // registered once. Base adds every CDialogBase method, such as GetName.
        LuaObjectClass cls(L, "CTestPanel", LuaIndexStyle::Table);
        if (cls.IsNew())
            cls.Base(&CDialogBase::RegisterLuaClass).Method("GetHovers", &CTestPanel::GetHovers);
    }
    int32_t GetHovers() const { return hovers; }
    bool OnHintHover(const EventArgs&)
    {
        ++hovers;
        return true;
    }

    // Public so that the test can read and reset it directly.
    int32_t hovers = 0;
};

TEST_F(DialogTest, GameDialogsAreMadeByWindowNameAndSaveTheirOwnFields)
{
    CTestPanel::RegisterInFactory();
    Load("window TestPanel\n{\n  AreaRect 0 0 200 100\n  stylebutton Hint\n  {\n    AreaRect 10 10 80 30\n  }\n}\n");
    auto* const panel = dynamic_cast<CTestPanel*>(Dialog("TestPanel"));
    ASSERT_NE(panel, nullptr);
    vorn::GUI::Widget* const hint = Part("TestPanel", "Hint");
    vorn::GUI::WidgetEventArgs args(hint);
    // Raising MouseEnter by hand calls OnHintHover through the subscription made in Init.
    hint->LaunchEvent("MouseEnter", args);
    EXPECT_EQ(panel->hovers, 1);
    EXPECT_TRUE(panel->GetWindow()->IsNotifyRender());
    panel->Show();
    trace.Take();
    Click(hint);
    // Hint is registered as a closing button with action 7, so a single click raises 3, 4 and 2.
    EXPECT_EQ(trace.Take(), (Lines{"TestPanel.3:Hint", "TestPanel.4:7", "TestPanel.2"}));

    CLuaScript script;
    script.Init();
    script.SetGlobalObject(ui.get(), "ui");
    // RunLuaChecked joins the returned values with commas.
    EXPECT_EQ(RunLuaChecked(script.GetState(), "local d = ui:GetDialog('TestPanel') return d:GetHovers(), d:GetName()"),
              "1,TestPanel")
        << "its own methods and those of every dialog";

    // The dialog's section: version, the base part as an unnamed child, then its own field.
    panel->SetUserTag("t");
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*panel);
    unit.Finish();
    unit.Rewind();
    aSerializeUnit* const section = unit.OpenChild("<TestPanel>", 0);
    ASSERT_NE(section, nullptr);
    // Byte 0 is the version and 1,0,0,0 is hovers as a little-endian 32-bit 1. The base part is a
    // child section, so it is not in this data.
    EXPECT_EQ(section->GetData(), (std::vector<uint8_t>{0, 1, 0, 0, 0}));
    // Both fields are cleared so that the read below must restore each of them.
    panel->hovers = 0;
    panel->SetUserTag("");
    unit.Rewind();
    unit.SerializeChild(*panel);
    unit.Finish();
    EXPECT_EQ(panel->hovers, 1);
    EXPECT_EQ(panel->GetUserTag(), "t");
}

// A script state with "ui" and handlers that record what they are given.
class DialogScriptTest : public DialogTest
{
protected:
    // Note turns each argument into text, using GetName for userdata, and adds one entry to calls.
    // Taken joins the entries with ';' and empties calls.
    DialogScriptTest()
    {
        script.Init();
        L = script.GetState();
        script.SetGlobalObject(ui.get(), "ui");
        EXPECT_EQ(RunLuaChecked(L, "calls = {}\n"
                                   "function Note(...) local t = {} for i = 1, select('#', ...) do "
                                   "local v = select(i, ...) t[i] = type(v) == 'userdata' and v:GetName() or tostring(v) end "
                                   "calls[#calls + 1] = table.concat(t, ' ') end\n"
                                   "function Taken() local s = table.concat(calls, ';') calls = {} return s end"),
                  "");
    }

    // Every dialog event goes to the script, as the engine, chapter and room do it.
    int Forward(CDialogBase* dialog, int32_t code, void* data)
    {
        // The handlers are looked up by the event code and the dialog's name.
        CDialogBase::FireScriptEvent(L, dialog, code, data);
        return 0;
    }

    // Adapts the receiver interface to a member call on the test fixture.
    struct Forwarder : vorn::Utils::aEventReceiver
    {
        int On(CDialogBase* dialog, int32_t code, void* data) { return test->Forward(dialog, code, data); }
        DialogScriptTest* test = nullptr;
    } forwarder;

    // The connection is static: events of every dialog reach the script, as the Journal and
    // GamePanel checks below show.
    void Listen()
    {
        forwarder.test = this;
        CDialogBase::Connect(&forwarder, &Forwarder::On);
    }

    std::string Taken() { return RunLuaChecked(L, "return Taken()"); }

    CLuaScript script;
    lua_State* L = nullptr;
};

// For each event the general handler runs before the one named for the dialog. A named global that
// is not a function is skipped, and a handler that errors is logged without stopping the others.
TEST_F(DialogScriptTest, DialogEventsCallTheGeneralThenTheNamedHandler)
{
    Load();
    Listen();
    ASSERT_EQ(RunLuaChecked(L, "function OnDialogShow(d) Note('show', d) end\n"
                               "function OnDialogShow_Journal(d) Note('show_J', d) end\n"
                               "function OnDialogClose_Journal(d) error('broken handler') end\n"
                               "function OnDialogClose(d) Note('close', d) end\n"
                               "function OnDialogClick_GamePanel(d, w) Note('click_GP', d, w) end\n"
                               "function OnDialogEvent(d, a) Note('event', d, a) end\n"
                               "OnDialogShow_GamePanel = 'not a function'"),
              "");
    Dialog("Journal")->Show();
    EXPECT_EQ(Taken(), "show Journal;show_J Journal");
    Dialog("GamePanel")->Show();
    EXPECT_EQ(Taken(), "show GamePanel");
    Click(Part("GamePanel", "Hint"));
    Click(Dialog("GamePanel")->GetWindow());
    // No general click handler is defined, so only the named one runs. It gets the clicked widget,
    // including the window itself.
    EXPECT_EQ(Taken(), "click_GP GamePanel Hint;click_GP GamePanel GamePanel");
    Dialog("GamePanel")->SetUserAction(9);
    // SetUserAction reaches OnDialogEvent with the new action.
    EXPECT_EQ(Taken(), "event GamePanel 9");
    log.Clear();
    Dialog("Journal")->Close();
    EXPECT_EQ(Taken(), "close Journal") << "the general handler ran; the named one failed";
    EXPECT_TRUE(log.Contains("broken handler"));
    // A failing handler leaves the Lua stack empty.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(DialogScriptTest, ScriptsDriveDialogsThroughCDialog)
{
    Load();
    AddString("HINT_TITLE", L"A hint");
    // Wrong argument types end as Lua errors. SetPosition truncates 10.9 to 10 and -5.9 to -5.
    const LuaCase cases[] = {
        {"local d = ui:GetDialog('Journal') return d:GetName(), d:IsShown(), d:IsModal(), d:GetUserAction()",
         "Journal,false,false,-1"},
        {"local d = ui:GetDialog('HintBox') d:Show() return d:IsShown(), d:IsModal(), ui:IsModal()", "true,true,true"},
        {"local d = ui:GetDialog('HintBox') d:Close() return d:IsShown()", "false"},
        {"local d = ui:GetDialog('Journal') d:SetUserTag('x') return d:GetUserTag()", "x"},
        {"local d = ui:GetDialog('HintBox') d:SetInfoText('HINT_TITLE') return 1", "1"},
        {"local d = ui:GetDialog('Journal') d:SetPosition(10.9, -5.9) return 1", "1"},
        {"return getmetatable(ui:GetDialog('Journal')) == getmetatable(ui:GetDialog('GamePanel'))", "true"},
        {"return ui:GetDialog('Journal'):SetUserTag(5)", "error: bad argument"},
        {"return ui:GetDialog('Journal'):SetPosition('1', 2)", "error: bad argument"},
    };
    // Each script runs in the same state, so the shows and closes carry over from one case to the
    // next.
    ExpectLuaCases(L, cases);
    EXPECT_EQ(Part("HintBox", "InfoText")->GetText(), L"A hint");
    EXPECT_EQ(Dialog("Journal")->GetWindow()->GetArea(), vorn::Rect(10, -5, 400, 300)) << "truncated toward zero";
}

// A script's text set on a widget is the widget's own copy too: past the memory
// account the widget shows nothing and the dialogs' GUI file is named.
TEST_F(DialogScriptTest, AScriptsTextPastTheMemoryAccountIsRefusedWithTheGuiFileNamed)
{
    Load();
    AddString("HUGE", std::wstring(512 * 1024, L'A'));
    // The memory account is set to 1u << 20, below what a copy of HUGE's 512 Ki wide characters
    // needs.
    const vorn::test::MemoryTotal total(1u << 20);
    log.Clear();
    // The script still returns normally: the refusal leaves the text empty and is only logged.
    const LuaCase cases[] = {{"ui:GetDialog('HintBox'):SetInfoText('HUGE') return 1", "1"}};
    ExpectLuaCases(L, cases);
    EXPECT_EQ(Part("HintBox", "InfoText")->GetText(), L"");
    EXPECT_TRUE(log.Contains("dialogs.gui\": a widget's text of ")) << "the widget's own copy, refused first";
}

} // namespace
} // namespace qe::test
