#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CModalDialogsShadow.h"
#include "quest/script/LuaBudget.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Lines = std::vector<std::string>;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

CModalDialogsShadow* ShadeOf(CDialogManager& ui)
{
    return dynamic_cast<CModalDialogsShadow*>(ui.GetDialog("ModalDialogsShadow"));
}

TEST_F(DialogTest, EveryTopLevelWindowGetsOneDialogOfItsClass)
{
    Load();
    Lines names;
    for (const auto& entry : ui->GetDialogs())
        names.push_back(entry.first);
    EXPECT_EQ(names, (Lines{"GamePanel", "HintBox", "Journal", "ModalDialogsShadow"}));
    EXPECT_NE(ShadeOf(*ui), nullptr) << "a registered class of the window's name";
    EXPECT_EQ(Dialog("Journal")->GetTypeName(), "DialogBase");
    EXPECT_EQ(Dialog("Journal")->GetSectionName(), "<Journal>");
    EXPECT_EQ(ShadeOf(*ui)->GetWindow()->GetArea(), vorn::Rect(0, 0, 1024, 768)) << "the shade covers the screen";
    EXPECT_TRUE(ui->IsDialogExisting("Journal"));
    EXPECT_FALSE(ui->IsDialogExisting("journal")) << "names match exactly";
    EXPECT_EQ(ui->GetDialog("journal"), nullptr);

    log.Clear();
    CDialogBase* const journal = Dialog("Journal");
    const size_t windows = ui->GetGuiServer().GetRoot()->GetChildren().size();
    Load(kDialogsGui); // the same file again: the windows of the second read get no dialog, and go
    Load(kDialogsGui);
    EXPECT_EQ(ui->GetGuiServer().GetRoot()->GetChildren().size(), windows);
    Load("window Extra\n{\n  AreaRect 0 0 10 10\n}\n", "extra.gui");
    EXPECT_EQ(ui->GetDialogs().size(), 5u);
    EXPECT_EQ(Dialog("Journal"), journal);
    EXPECT_EQ(Dialog("Journal")->GetWindow(), journal->GetWindow());
    EXPECT_FALSE(log.Contains("already exists")) << "the load path does not log duplicates";
    log.Clear();
    ui->LoadAndCreateDialogs("testdir:missing.gui");
    EXPECT_TRUE(log.Lines().empty()) << "a missing file is not read";

    EXPECT_FALSE(ui->CreateOneDialog(Dialog("Extra")->GetWindow(), true));
    EXPECT_TRUE(log.Contains("qe::CDialogManager::CreateOneDialog(), Dialog \"Extra\" already exists!"));
}

// Unnamed windows are named afresh at each read: a file read again still adds
// neither windows nor dialogs, while another file's unnamed windows come in.
TEST_F(DialogTest, AFileReadAgainAddsNoUnnamedWindows)
{
    const std::string text = "window\n{\n  AreaRect 0 0 10 10\n}\nwindow Named\n{\n  AreaRect 0 0 10 10\n}\n"
                             "widget\n{\n  AreaRect 0 0 5 5\n}\n";
    Load(text, "unnamed.gui");
    const size_t windows = ui->GetGuiServer().GetRoot()->GetChildren().size();
    const size_t dialogs = ui->GetDialogs().size();
    EXPECT_EQ(dialogs, 3u);
    Load(text, "unnamed.gui");
    ui->LoadAndCreateDialogs("TESTDIR:Unnamed.gui");
    EXPECT_EQ(ui->GetGuiServer().GetRoot()->GetChildren().size(), windows);
    EXPECT_EQ(ui->GetDialogs().size(), dialogs);

    Load(text, "other.gui");
    EXPECT_EQ(ui->GetGuiServer().GetRoot()->GetChildren().size(), windows + 2);
    EXPECT_EQ(ui->GetDialogs().size(), dialogs + 2);
}

// Runs the steps named in a sequence: "+Name" shows, "-Name" closes, "*" closes all.
void Play(CDialogManager& ui, const Lines& steps)
{
    for (const std::string& step : steps)
    {
        if (step == "*")
            ui.CloseAll();
        else if (step[0] == '+')
            ui.ShowDialog(step.substr(1));
        else
            ui.CloseDialog(step.substr(1));
    }
}

TEST_F(DialogTest, TheShownListKeepsModalDialogsOnTop)
{
    Load();
    struct Case
    {
        Lines steps;
        Lines shown;
        int32_t nonModal;
        uint32_t modalOnTop;
    };
    const Case cases[] = {
        {{}, {}, 0, 0},
        {{"+Journal", "+GamePanel"}, {"GamePanel", "Journal"}, 2, 0},
        {{"+HintBox", "+Journal"}, {"Journal", "ModalDialogsShadow", "HintBox"}, 1, 2},
        // The shade has not begun to fade in: it hides with the dialog.
        {{"+Journal", "+HintBox", "-HintBox"}, {"Journal"}, 1, 0},
        {{"+Journal", "+GamePanel", "-Journal", "+Journal"}, {"Journal", "GamePanel"}, 2, 0},
        {{"+HintBox", "*"}, {}, 0, 0},
        {{"+Journal", "+Nobody", "-Nobody"}, {"Journal"}, 1, 0},
    };
    for (const Case& c : cases)
    {
        ui->CloseAll();
        for (int i = 0; i < 10; ++i)
            ui->Update(0.05f); // lets the shade finish fading out
        Play(*ui, c.steps);
        const std::string label = ::testing::PrintToString(c.steps);
        EXPECT_EQ(Shown(), c.shown) << label;
        EXPECT_EQ(ui->GetNonModalCount(), c.nonModal) << label;
        EXPECT_EQ(ui->CountModalOnTop(), c.modalOnTop) << label;
        EXPECT_EQ(ui->IsModal(), c.modalOnTop != 0) << label;
        EXPECT_EQ(ui->GetTopModalDialog(), c.modalOnTop != 0 ? ui->GetShownList().back() : nullptr) << label;
    }
    EXPECT_EQ(ui->ShowDialog("Nobody"), nullptr);
    EXPECT_FALSE(ui->CloseDialog("Nobody"));
    EXPECT_TRUE(ui->CloseDialog("Journal"));
}

TEST_F(DialogTest, ShowAndCloseSequencesAsEventStreams)
{
    Load();
    trace.Take();
    Play(*ui, {"+Journal", "+HintBox", "+GamePanel"});
    EXPECT_EQ(trace.Take(), (Lines{"Journal.0-", "Journal.1+", "ModalDialogsShadow.0-", "ModalDialogsShadow.1+",
                                   "HintBox.0-", "HintBox.1+", "GamePanel.0-", "GamePanel.1+"}))
        << "the shade shows on the modal dialog's before-show";
    Play(*ui, {"-HintBox", "-Journal"});
    EXPECT_EQ(trace.Take(), (Lines{"ModalDialogsShadow.2", "HintBox.2", "Journal.2"}))
        << "the shade, still at alpha 0, hides at once";
    EXPECT_EQ(Shown(), (Lines{"GamePanel"}));
}

TEST_F(DialogTest, TheShadeFadesWithTheModalDialogs)
{
    Load();
    CModalDialogsShadow* const shade = ShadeOf(*ui);
    ui->ShowDialog("HintBox");
    EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_FadingIn);
    struct Step
    {
        float dt;
        float alpha;
        int32_t state;
        bool shown;
    };
    const std::function<void(const std::vector<Step>&)> run = [&](const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
        {
            ui->Update(s.dt);
            EXPECT_FLOAT_EQ(shade->GetAlpha(), s.alpha) << s.dt;
            EXPECT_FLOAT_EQ(shade->GetWindow()->GetAlpha(), s.alpha);
            EXPECT_EQ(shade->GetState(), s.state);
            EXPECT_EQ(shade->IsShown(), s.shown);
        }
    };
    run({{0.05f, 0.35f, CModalDialogsShadow::SS_FadingIn, true},
         {0.05f, 0.7f, CModalDialogsShadow::SS_FadingIn, true},
         {0.05f, 1.0f, CModalDialogsShadow::SS_Shown, true},
         {0.05f, 1.0f, CModalDialogsShadow::SS_Shown, true}});

    ui->ShowDialog("Journal");
    ui->CloseDialog("Journal");
    EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_Shown) << "non-modal dialogs leave the shade alone";

    // A second modal dialog over the first: closing it leaves the shade.
    Dialog("GamePanel")->GetWindow()->BeginFillProperties();
    Dialog("GamePanel")->GetWindow()->Set("Modal", "1");
    Dialog("GamePanel")->GetWindow()->EndFillProperties();
    ui->ShowDialog("GamePanel");
    EXPECT_EQ(ui->CountModalOnTop(), 3u);
    ui->CloseDialog("GamePanel");
    EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_Shown);

    ui->CloseDialog("HintBox");
    EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_FadingOut);
    run({{0.1f, 0.3f, CModalDialogsShadow::SS_FadingOut, true}});
    ui->ShowDialog("HintBox");
    EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_FadingOut) << "a show while fading out is ignored";
    ui->CloseDialog("HintBox");

    ui->CloseAll();
    EXPECT_TRUE(ui->GetShownList().empty()) << "at once";
    run({{0.02f, 0.16f, CModalDialogsShadow::SS_FadingOut, true},
         {0.05f, 0.0f, CModalDialogsShadow::SS_Hidden, false},
         {0.05f, 0.0f, CModalDialogsShadow::SS_Hidden, false}});
    EXPECT_TRUE(ui->GetShownList().empty());
}

TEST_F(DialogTest, RenderEventsFrameTheModalLayer)
{
    Load();
    struct Case
    {
        Lines steps;
        Lines events;
    };
    const Case cases[] = {
        {{}, {"ui.0", "ui.1", "ui.3"}},
        {{"+Journal"}, {"ui.0", "Journal.5", "ui.1", "Journal.6", "ui.3"}},
        // Only modal dialogs: the layer event follows the drawing and no modal-begin comes.
        {{"+HintBox"},
         {"ui.0", "ModalDialogsShadow.5", "ModalDialogsShadow.6", "HintBox.5", "HintBox.6", "ui.1", "ui.3"}},
        {{"+HintBox", "+Journal"},
         {"ui.0", "Journal.5", "ui.1", "ui.2", "Journal.6", "ModalDialogsShadow.5", "ModalDialogsShadow.6",
          "HintBox.5", "HintBox.6", "ui.3"}},
    };
    for (const Case& c : cases)
    {
        ui->CloseAll();
        for (int i = 0; i < 10; ++i)
            ui->Update(0.05f);
        Play(*ui, c.steps);
        trace.Take();
        RenderFrame();
        EXPECT_EQ(trace.Take(), c.events) << ::testing::PrintToString(c.steps);
    }
}

TEST_F(DialogTest, ShowDialogExtSetsTagAndOnlyTheTextsItNames)
{
    Load();
    AddString("TITLE", L"Title");
    AddString("INFO", L"Info");
    vorn::GUI::Widget* const info = Part("HintBox", "InfoText");
    info->SetText(L"kept");
    EXPECT_EQ(ui->ShowDialogExt("HintBox", "tag 1", "", ""), Dialog("HintBox"));
    EXPECT_EQ(info->GetText(), L"kept");
    EXPECT_EQ(Dialog("HintBox")->GetUserTag(), "tag 1");
    EXPECT_TRUE(Dialog("HintBox")->IsShown());

    ui->ShowDialogExt("GamePanel", "tag 2", "TITLE", "");
    EXPECT_EQ(Part("GamePanel", "Caption")->GetText(), L"Title");
    ui->ShowDialogExt("HintBox", "tag 3", "", "INFO");
    EXPECT_EQ(info->GetText(), L"Info") << "the texts change even on a shown dialog";
    EXPECT_EQ(ui->ShowDialogExt("Nobody", "x", "TITLE", "INFO"), nullptr);
}

TEST_F(DialogTest, UpdateReachesDialogsWhoseWindowIsShown)
{
    Load();
    ui->ShowDialog("HintBox");
    ui->GetDialog("ModalDialogsShadow")->GetWindow()->GetParent()->SetVisible(false);
    ui->Update(0.05f);
    EXPECT_FLOAT_EQ(ShadeOf(*ui)->GetAlpha(), 0.35f) << "only the window's own flag counts";
    ui->CloseAll();
    ui->Update(0.05f);
    EXPECT_FLOAT_EQ(ShadeOf(*ui)->GetAlpha(), 0.0f);
    EXPECT_FALSE(ShadeOf(*ui)->IsShown());
}

// Saves the manager as the chapter does: its own named section.
aSerializeUnit Save(CDialogManager& ui)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(ui);
    unit.Finish();
    return unit;
}

void Restore(CDialogManager& ui, aSerializeUnit& unit)
{
    unit.Rewind();
    unit.SerializeChild(ui);
    unit.Finish();
}

TEST_F(DialogTest, ASavedGameRestoresTheShownDialogsSilently)
{
    Load();
    Play(*ui, {"+Journal", "+GamePanel", "+HintBox"});
    for (int i = 0; i < 2; ++i)
        ui->Update(0.05f);
    Dialog("HintBox")->SetUserAction(2);
    Dialog("GamePanel")->SetUserTag("panel");
    aSerializeUnit unit = Save(*ui);

    ui->CloseAll();
    Play(*ui, {"+Journal"});
    for (int i = 0; i < 10; ++i)
        ui->Update(0.05f);
    Dialog("HintBox")->SetUserAction(-1);
    trace.Take();
    Restore(*ui, unit);
    EXPECT_TRUE(trace.Take().empty()) << "no dialog events on loading";
    EXPECT_EQ(Shown(), (Lines{"GamePanel", "Journal", "ModalDialogsShadow", "HintBox"}));
    EXPECT_EQ(ui->GetNonModalCount(), 2);
    EXPECT_EQ(Dialog("HintBox")->GetUserAction(), 2);
    EXPECT_EQ(Dialog("GamePanel")->GetUserTag(), "panel");
    EXPECT_TRUE(Dialog("HintBox")->IsShown());
    EXPECT_EQ(ShadeOf(*ui)->GetState(), CModalDialogsShadow::SS_FadingIn);
    EXPECT_FLOAT_EQ(ShadeOf(*ui)->GetWindow()->GetAlpha(), 0.7f);
    const auto& order = ui->GetGuiServer().GetRoot()->GetRenderOrder();
    EXPECT_EQ(order.back(), Dialog("HintBox")->GetWindow()) << "raised bottom to top";

    // Closing after the load works on the restored list.
    ui->CloseDialog("HintBox");
    EXPECT_EQ(Shown(), (Lines{"GamePanel", "Journal", "ModalDialogsShadow"}));
    EXPECT_EQ(ShadeOf(*ui)->GetState(), CModalDialogsShadow::SS_FadingOut);
}

// A manager section written by hand: the dialogs' sections of saved, then the
// shown list and the stored non-modal count.
aSerializeUnit Section(CDialogManager& saved, uint32_t count, const Lines& names, int32_t nonModal)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    aSerializeUnit* const child = unit.OpenChild("<DialogManager>", 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    for (const auto& entry : saved.GetDialogs())
        child->SerializeChild(*entry.second);
    child->SerializeSize(count);
    for (std::string name : names)
        vorn::aSerialize::SerializeString(*child, name);
    vorn::aSerialize::SerializeInteger(*child, nonModal);
    child->Finish();
    unit.Finish();
    return unit;
}

TEST_F(DialogTest, ASavedShownListIsCheckedEntryByEntry)
{
    Load();
    Play(*ui, {"+Journal", "+GamePanel"});
    {
        // Entries without a dialog, hidden ones and empty names are dropped; the
        // non-modal count is what survives, whatever the save says.
        aSerializeUnit unit = Section(*ui, 5, {"Ghost", "GamePanel", "", "HintBox", "Journal"}, 40);
        Restore(*ui, unit);
        EXPECT_EQ(Shown(), (Lines{"GamePanel", "Journal"}));
        EXPECT_EQ(ui->GetNonModalCount(), 2);
    }
    for (const uint32_t bogus : {0xFFFFFFFFu, 1000u})
    {
        aSerializeUnit unit = Section(*ui, bogus, {"GamePanel", "Journal"}, 2);
        unit.Rewind();
        int32_t code = -1;
        try
        {
            unit.SerializeChild(*ui);
        }
        catch (const aSerializeException& error)
        {
            code = error.GetCode();
        }
        EXPECT_EQ(code, aSerializeException::NoMoreData) << bogus;
        EXPECT_EQ(Shown(), (Lines{"GamePanel", "Journal"})) << "a failed read keeps the list";
        EXPECT_EQ(ui->GetNonModalCount(), 2);
    }
}

TEST_F(DialogTest, ASavedShownListNamingADialogTwiceKeepsItOnceUnderTheRule)
{
    Load();
    Play(*ui, {"+Journal", "+HintBox"});
    // A modal dialog named twice and before a non-modal one.
    aSerializeUnit unit = Section(*ui, 3, {"HintBox", "Journal", "HintBox"}, 1);
    Restore(*ui, unit);
    EXPECT_EQ(Shown(), (Lines{"Journal", "HintBox"}));
    EXPECT_EQ(ui->GetNonModalCount(), 1);
    EXPECT_EQ(ui->GetGuiServer().GetRoot()->GetRenderOrder().back(), Dialog("HintBox")->GetWindow());
    ui->CloseDialog("HintBox");
    EXPECT_EQ(Shown(), (Lines{"Journal"}));
    EXPECT_FALSE(ui->IsModal()) << "the scene takes input again";
}

// A save made before an update that took a dialog loads after it, is saved
// again, and loads where the dialog exists again: what the player had comes back.
TEST_F(DialogTest, ADialogAnUpdateTookKeepsItsSavedStateForTheNextSave)
{
    const std::string extra = "window Extra\n{\n  AreaRect 0 0 10 10\n}\n";
    const std::string modal = "window Extra\n{\n  AreaRect 0 0 10 10\n  Modal 1\n}\n";
    struct Case
    {
        const char* what;
        std::string before; // the GUI file holding Extra in the old data
        std::string between; // the same file in the update
        bool shown;
    };
    const Case cases[] = {
        {"removed, shown", extra, "window Other\n{\n  AreaRect 0 0 10 10\n}\n", true},
        {"removed, hidden", extra, "", false},
        {"a modal one removed", modal, "", true},
    };
    for (const Case& c : cases)
    {
        const auto restart = [this](const std::string& file)
        {
            ui.reset();
            ui = std::make_unique<CDialogManager>();
            Load();
            Load(file, "extra.gui");
        };
        restart(c.before);
        Play(*ui, {"+Journal"});
        if (c.shown)
            ui->ShowDialog("Extra");
        Dialog("Extra")->SetUserTag("mine");
        Dialog("Extra")->SetUserAction(7);
        const Lines had = Shown();
        aSerializeUnit first = Save(*ui);

        restart(c.between);
        log.Clear();
        Restore(*ui, first);
        ui->OnGameRestored();
        EXPECT_EQ(ui->GetDialog("Extra"), nullptr) << c.what;
        EXPECT_EQ(Shown().front(), "Journal") << c.what << ": what exists comes back";
        EXPECT_FALSE(ui->IsModal()) << c.what << ": nothing left to close holds the scene";
        EXPECT_TRUE(log.Contains("\"<Extra>\"")) << c.what << ": one line names what is gone";
        aSerializeUnit second = Save(*ui);

        restart(c.before);
        Restore(*ui, second);
        EXPECT_EQ(Dialog("Extra")->GetUserTag(), "mine") << c.what;
        EXPECT_EQ(Dialog("Extra")->GetUserAction(), 7) << c.what;
        EXPECT_EQ(Dialog("Extra")->IsShown(), c.shown) << c.what;
        // The shade went with the restore that lacked its dialog: the dialog is
        // back on top, and closing it frees the scene.
        Lines back = had;
        back.erase(std::remove(back.begin(), back.end(), "ModalDialogsShadow"), back.end());
        EXPECT_EQ(Shown(), back) << c.what << ": in the shown list as saved";
    }
}

TEST_F(DialogTest, ADialogWithoutASectionKeepsItsState)
{
    Load();
    aSerializeUnit unit = Save(*ui);
    Load("window Extra\n{\n  AreaRect 0 0 10 10\n}\n", "extra.gui");
    Dialog("Extra")->SetUserTag("mine");
    Dialog("Extra")->Show();
    Restore(*ui, unit);
    EXPECT_EQ(Dialog("Extra")->GetUserTag(), "mine");
    EXPECT_TRUE(Dialog("Extra")->IsShown());
    EXPECT_TRUE(ui->GetShownList().empty()) << "the save's list is the list";
}

TEST_F(DialogTest, ADamagedShadeSectionStillEndsItsFade)
{
    Load();
    ui->ShowDialog("HintBox");
    CModalDialogsShadow* const shade = ShadeOf(*ui);
    struct Case
    {
        float alpha;
        float restored;
    };
    const Case cases[] = {{std::nanf(""), 0.0f}, {-3.0f, 0.0f}, {1e30f, 1.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SerializeDialogBase(unit, *shade);
        int32_t state = CModalDialogsShadow::SS_FadingIn;
        float alpha = c.alpha;
        vorn::aSerialize::SerializeInteger(unit, state);
        vorn::aSerialize::SerializeFloat(unit, alpha);
        unit.Finish();
        unit.Rewind();
        shade->Serialize(unit, 0);
        unit.Finish();
        EXPECT_FLOAT_EQ(shade->GetAlpha(), c.restored) << c.alpha;
        EXPECT_FLOAT_EQ(shade->GetWindow()->GetAlpha(), c.restored) << c.alpha;
        for (int i = 0; i < 3; ++i)
            ui->Update(0.05f);
        EXPECT_EQ(shade->GetState(), CModalDialogsShadow::SS_Shown) << c.alpha;
    }
}

TEST_F(DialogTest, ScriptsReachTheManagerAsUi)
{
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    script.SetGlobalObject(ui.get(), "ui");
    fs.dir.Write("dialogs.gui", kDialogsGui);
    const LuaCase cases[] = {
        {"return ui:IsModal(), ui:GetTopModalDialog(), ui:IsDialogExisting('Journal')", "false,nil,false"},
        {"ui:LoadAndCreateDialogs('testdir:dialogs.gui') return ui:IsDialogExisting('Journal')", "true"},
        {"return ui:ShowDialog('Journal'):GetName(), ui:ShowDialog('Nobody')", "Journal,nil"},
        {"local d = ui:ShowDialogExt('HintBox', 'tag', '', '') return d:GetUserTag(), ui:IsModal()", "tag,true"},
        {"return ui:GetTopModalDialog():GetName()", "HintBox"},
        {"return ui:CloseDialog('HintBox'), ui:CloseDialog('Nobody')", "true,false"},
        {"ui:CloseAll() return ui:GetDialog('Journal'):IsShown(), ui:GetDialog('Nobody')", "false,nil"},
        {"return ui:GetDialog(1)", "error: bad argument"},
        {"return ui:ShowDialogExt('HintBox', 'tag', nil, '')", "error: bad argument"},
    };
    ExpectLuaCases(L, cases);
}

// A GUI file's work follows the windows it makes and the keys it sets, not its
// bytes: a template's keys are set on every window that names it. Charged by
// bytes, both files ran far past a frame of 0.2 s. Now the call ends within
// that frame and its eighth, paid or refused; paid, it makes every window;
// refused with little left, it spends a small share of its work and makes none.
TEST_F(DialogTest, AFilesWindowsAndKeysAreChargedBeforeItIsRead)
{
    std::string windows;
    for (int i = 0; i < 2500; ++i)
        windows += "window\n{\n}\n";
    std::string templated = "template T\n{\n";
    for (int i = 0; i < 20; ++i)
        templated += "  k" + std::to_string(i) + " 1\n";
    templated += "}\n";
    for (int i = 0; i < 1200; ++i)
        templated += "window <T>\n{\n}\n";
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"many windows", windows + "window Last\n{\n}\n"},
        {"a template named by every window", templated + "window Last\n{\n}\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        fs.dir.Write("many.gui", row.text);
        // Each run on a manager of its own: the file read again makes no new dialogs.
        const auto call = [this](const double left, double& spent)
        {
            ui.reset();
            ui = std::make_unique<CDialogManager>();
            CLuaScript script;
            script.Init();
            lua_State* const L = script.GetState();
            script.SetGlobalObject(ui.get(), "ui");
            EXPECT_EQ(RunLua(L, "function Call() ui:LoadAndCreateDialogs('testdir:many.gui') end"), "");
            LuaStartFrame(left);
            const double start = vorn::test::ThreadSeconds();
            const bool ran = CallLuaFunction(L, "Call");
            spent = vorn::test::ThreadSeconds() - start;
            const bool stopped = LuaStoppedByBudget(L);
            LuaEndFrames();
            EXPECT_EQ(ran, !stopped);
            return ran;
        };
        double spent = 0.0;
        call(0.2, spent);
        EXPECT_LT(spent, 0.225 + 0.05);

        double whole = 0.0;
        ASSERT_TRUE(call(kScriptSecondsPerFrame, whole));
        EXPECT_TRUE(ui->IsDialogExisting("Last"));

        EXPECT_FALSE(call(0.002, spent));
        EXPECT_FALSE(ui->IsDialogExisting("Last"));
        // A memo's paid set is a fraction of a millisecond: below a
        // millisecond the refused call's own lookup is the noise.
        EXPECT_LT(spent * 4, whole + 0.001) << "stopped only after its work";
    }
}

// A template an earlier read kept is the one a window gets: a file that
// names it again has its own definition ignored, so its count must not take
// that definition's keys for the kept one's.
TEST_F(DialogTest, ATemplateKeptFromAnEarlierReadIsChargedByItsOwnKeys)
{
    std::string kept = "template T\n{\n";
    for (int i = 0; i < 2000; ++i)
        kept += "  k" + std::to_string(i) + " 1\n";
    kept += "}\n";
    fs.dir.Write("kept.gui", kept);
    std::string named = "template T\n{\n}\n";
    for (int i = 0; i < 300; ++i)
        named += "window <T>\n{\n}\n";
    fs.dir.Write("named.gui", named + "window Last\n{\n}\n");
    CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    script.SetGlobalObject(ui.get(), "ui");
    ASSERT_EQ(RunLua(L, "ui:LoadAndCreateDialogs('testdir:kept.gui')"), "");
    ASSERT_EQ(RunLua(L, "function Call() ui:LoadAndCreateDialogs('testdir:named.gui') end"), "");
    LuaStartFrame(0.2);
    const double start = vorn::test::ThreadSeconds();
    const bool ran = CallLuaFunction(L, "Call");
    const double spent = vorn::test::ThreadSeconds() - start;
    const bool stopped = LuaStoppedByBudget(L);
    LuaEndFrames();
    EXPECT_EQ(ran, !stopped);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ui->IsDialogExisting("Last"));
    EXPECT_LT(spent, 0.225 + 0.05);
}

// A text set on a dialog's widget is copied (a memo's is split into lines
// again): a script's caption or info text is charged by its characters before
// it is set. One of 8 million characters set as a caption took 1.24 s in one
// call, and as a memo's info text 0.74 s (Release). Now each call ends
// within a frame of 0.2 s and its eighth, paid or refused; refused with little
// left, it spends a small share of its work and sets nothing. The paid call
// sets a text of 512 Ki characters: its charge is Release's cost, and a
// sanitizer build on a loaded machine spends several times that, still far
// within a frame.
TEST_F(DialogTest, ADialogsTextsAreChargedBeforeTheyAreSet)
{
    Load(kDialogsGui + std::string("window Notes\n{\n  memo InfoText\n  {\n    AreaRect 0 0 100 20\n  }\n}\n"));
    AddString("HUGE", std::wstring(size_t{8} << 20, L'x'));
    constexpr size_t kPaid = size_t{512} << 10;
    AddString("PAID", std::wstring(kPaid, L'x'));
    const struct
    {
        const char* call;
        const char* dialog;
        const char* widget;
    } rows[] = {
        {"ui:ShowDialogExt('GamePanel', 't', %s, '')", "GamePanel", "Caption"},
        {"ui:ShowDialogExt('Notes', 't', '', %s)", "Notes", "InfoText"},
        {"ui:GetDialog('GamePanel'):SetCaption(%s)", "GamePanel", "Caption"},
        {"ui:GetDialog('Notes'):SetInfoText(%s)", "Notes", "InfoText"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.call);
        vorn::GUI::Widget* const widget = Part(row.dialog, row.widget);
        CLuaScript script;
        script.Init();
        lua_State* const L = script.GetState();
        script.SetGlobalObject(ui.get(), "ui");
        std::string body = row.call;
        body.replace(body.find("%s"), 2, "ID");
        ASSERT_EQ(RunLua(L, "function Call() " + body + " end"), "");
        const auto call = [&](const char* id, const double left, double& spent)
        {
            widget->SetText(L"");
            Dialog(row.dialog)->Close();
            lua_pushstring(L, id);
            lua_setglobal(L, "ID");
            LuaStartFrame(left);
            const double start = vorn::test::ThreadSeconds();
            const bool ran = CallLuaFunction(L, "Call");
            spent = vorn::test::ThreadSeconds() - start;
            EXPECT_EQ(ran, !LuaStoppedByBudget(L));
            LuaEndFrames();
            return ran;
        };
        double spent = 0.0;
        EXPECT_FALSE(call("HUGE", 0.2, spent));
        EXPECT_LT(spent, 0.225 + 0.05);

        double whole = 0.0;
        ASSERT_TRUE(call("PAID", kScriptSecondsPerFrame, whole));
        EXPECT_EQ(widget->GetText().size(), kPaid);

        EXPECT_FALSE(call("PAID", 0.002, spent));
        EXPECT_TRUE(widget->GetText().empty()) << "set past its charge";
        // A memo's paid set is a fraction of a millisecond: below a
        // millisecond the refused call's own lookup is the noise.
        EXPECT_LT(spent * 4, whole + 0.001) << "stopped only after its work";
    }
}

} // namespace
} // namespace qe::test
