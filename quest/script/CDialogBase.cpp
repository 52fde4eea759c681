/*
 * Binds a GUI window to the dialog. Init subscribes the Click of every named widget and the
 * window's render events, and PSubscribe records each connection per widget so the destructor can
 * cancel it. Widget events become dialog events through SendEvent; RegisterButton adds a
 * per-widget action code that OnButtonEvent turns into a user action and an optional close.
 * FireScriptEvent maps four dialog events to global Lua handlers. The Lua bindings charge the
 * frame's time budget first for work whose cost grows with text length or with what Show decodes,
 * and do the work after.
 */
#include "quest/script/CDialogBase.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CQeCursor.h"

namespace qe
{

using vorn::GUI::EventConnection;
using vorn::GUI::Widget;
using vorn::GUI::WidgetEventArgs;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// A widget only launches its render events while its NotifyRender is set.
void PNotifyRenderFor(Widget* widget, const std::string& event)
{
    // Only the two render event names turn the flag on, and the match ignores case; any other
    // event leaves the widget's properties untouched.
    if (!vorn::EqualNoCase(event, "BeginRender") && !vorn::EqualNoCase(event, "EndRender"))
        return;
    widget->BeginFillProperties();
    widget->Set("NotifyRender", "1");
    widget->EndFillProperties();
}

// The widget that raised a GUI event; null for arguments of another kind.
Widget* PSourceOf(const vorn::GUI::EventArgs& args)
{
    const auto* const widgetArgs = dynamic_cast<const WidgetEventArgs*>(&args);
    return widgetArgs != nullptr ? widgetArgs->window : nullptr;
}

// One script handler, protected; its error is logged and its result dropped.
void CallDialogHandler(lua_State* L, const std::string& name, CDialogBase* dialog, int32_t code, void* data)
{
    // The stack top is put back after the call, so any results or error value the protected call
    // leaves are dropped. When the global is not a function nothing is called.
    const int top = lua_gettop(L);
    if (!LuaGetGlobalFunction(L, name.c_str()))
        return;
    LuaPushObject(L, dialog);
    int args = 1;
    // Click handlers get the clicked widget's name as a second argument (empty without a widget),
    // user action handlers get the current code, and the other events pass only the dialog.
    if (code == DE_Click)
    {
        const auto* const widget = static_cast<const Widget*>(data);
        LPCD::PushString(L, widget != nullptr ? widget->GetName() : std::string());
        args = 2;
    }
    else if (code == DE_UserAction)
    {
        lua_pushnumber(L, dialog->GetUserAction());
        args = 2;
    }
    LuaProtectedCall(L, args, 0);
    lua_settop(L, top);
}

} // namespace

CDialogBase::CDialogBase() = default;

CDialogBase::CDialogBase(const CDialogBase& other)
    : aObjFactory(other), aEventSender(other), aSerializeEntity(other), CLuaScriptable(other), m_window(other.m_window),
      m_userAction(other.m_userAction), m_userTag(other.m_userTag)
{
    // Each widget keeps its entry, with no connections. RegisterButton on the copy therefore still
    // refuses widgets that are buttons of the original.
    for (const auto& [widget, subscription] : other.m_subscriptions)
    {
        WidgetSubscription& entry = m_subscriptions[widget];
        entry.userAction = subscription.userAction;
        entry.closeFlag = subscription.closeFlag;
    }
}

CDialogBase::~CDialogBase()
{
    // Each binder holds this dialog's pointer, so every connection with an event is cancelled
    // before the dialog goes.
    for (auto& [widget, subscription] : m_subscriptions)
        for (const EventConnection& connection : subscription.connections)
            if (connection.event != nullptr)
                connection.event->Unsubscribe(connection.subscriber);
}

void CDialogBase::Init(Widget* window)
{
    m_window = window;
    // For example, window "Options" gives section "<Options>"; a null window gives "<>" and
    // subscribes nothing.
    SetSectionName("<" + (window != nullptr ? window->GetName() : std::string()) + ">");
    SetSectionKeep(false);
    if (window == nullptr)
        return;
    PSubscribeClicks(window);
    SubscribeEvent(window, "BeginRender", &CDialogBase::OnBeginRender);
    SubscribeEvent(window, "EndRender", &CDialogBase::OnEndRender);
}

void CDialogBase::PSubscribeClicks(Widget* widget)
{
    // The GUI server names unnamed widgets "auto_..."; their clicks are not the dialog's.
    if (widget->GetName().rfind("auto_", 0) != 0)
        SubscribeEvent(widget, "Click", &CDialogBase::OnWidgetClick);
    // Depth-first over the whole tree, the window itself included, so buttons nested in panels
    // report clicks too.
    for (Widget* const child : widget->GetChildren())
        PSubscribeClicks(child);
}

WidgetSubscription* CDialogBase::PSubscribe(Widget* widget, const std::string& event,
                                            vorn::GUI::Subscriber* subscriber)
{
    if (widget == nullptr)
    {
        delete subscriber;
        return nullptr;
    }
    // The first subscription for a widget creates its entry with userAction -1, meaning not a
    // button.
    WidgetSubscription& entry = m_subscriptions[widget];
    PNotifyRenderFor(widget, event);
    // The returned connection is stored so the destructor can cancel exactly this subscriber
    // later.
    entry.connections.push_back(*widget->SubscribeEvent(event, subscriber));
    return &entry;
}

bool CDialogBase::RegisterButton(Widget* widget, const std::string& event, int32_t code, bool close)
{
    if (widget == nullptr)
        return false;
    const auto found = m_subscriptions.find(widget);
    // Only an action code blocks a second registration; a widget already subscribed for Click or
    // render can still become a button. After RegisterButton(ok, "Click", 1, true), a call with
    // code 2 returns false and ok keeps 1.
    if (found != m_subscriptions.end() && found->second.userAction != -1)
        return false;
    WidgetSubscription* const entry =
        PSubscribe(widget, event, new vorn::GUI::_memberBinder<CDialogBase>(this, &CDialogBase::OnButtonEvent));
    // Not null: the widget was checked above.
    entry->userAction = code;
    entry->closeFlag = close ? 1 : 0;
    return true;
}

bool CDialogBase::OnButtonEvent(const EventArgs& args)
{
    // A null source or a widget that is not subscribed finds nothing, because PSubscribe never
    // stores a null widget.
    const auto found = m_subscriptions.find(PSourceOf(args));
    if (found == m_subscriptions.end())
        return false;
    const bool close = found->second.closeFlag != 0;
    // The action is set before closing, so DE_UserAction comes before DE_Closed and OnDialogClose
    // handlers can already read the code.
    SetUserAction(found->second.userAction);
    if (close)
        Close();
    return true;
}

bool CDialogBase::OnWidgetClick(const EventArgs& args)
{
    // The widget pointer is the event data, and the script handler receives its name.
    SendEvent(DE_Click, PSourceOf(args));
    return true;
}

bool CDialogBase::OnBeginRender(const EventArgs& args)
{
    SendEvent(DE_BeginRender, nullptr);
    return true;
}

bool CDialogBase::OnEndRender(const EventArgs& args)
{
    SendEvent(DE_EndRender, nullptr);
    return true;
}

void CDialogBase::Show()
{
    if (m_window == nullptr || m_window->IsVisible(true))
        return;
    // Reset on each show, so a script reading the action after a close sees only one chosen during
    // this showing.
    m_userAction = -1;
    if (m_window->IsModal())
        if (CQeCursor* const cursor = CQeCursor::GetInstance())
            cursor->SetTypeArrow();
    // DE_BeforeShow is sent while the window is still hidden, DE_Shown after it appears.
    SendEvent(DE_BeforeShow, nullptr);
    m_window->SetVisible(true);
    SendEvent(DE_Shown, nullptr);
}

void CDialogBase::Close()
{
    if (m_window == nullptr || !m_window->IsVisible(true))
        return;
    m_window->SetVisible(false);
    // The user action is not reset, so it stays readable after the close.
    SendEvent(DE_Closed, nullptr);
}

void CDialogBase::SetUserAction(int32_t code)
{
    // The data points at the member itself, so it holds the code for as long as the dialog lives.
    m_userAction = code;
    SendEvent(DE_UserAction, &m_userAction);
}

std::string CDialogBase::GetName() const
{
    return m_window != nullptr ? m_window->GetName() : std::string();
}

bool CDialogBase::IsShown() const
{
    return m_window != nullptr && m_window->IsVisible(true);
}

bool CDialogBase::IsModal() const
{
    return m_window != nullptr && m_window->IsModal();
}

void CDialogBase::SetCaption(const std::string& id)
{
    PSetText("Caption", id, "qe::CDialogBase::SetCaption", "Caption widget not exists!");
}

void CDialogBase::SetInfoText(const std::string& id)
{
    PSetText("InfoText", id, "qe::CDialogBase::SetInfoText", "Info text widget not exists!");
}

void CDialogBase::PSetText(const char* widgetName, const std::string& id, const char* function, const char* missing)
{
    Widget* const target = m_window != nullptr ? m_window->FindChild(widgetName, true) : nullptr;
    if (target == nullptr)
    {
        // For example: qe::CDialogBase::SetCaption(). Dialog "Options", Caption widget not exists!
        vorn::LogLine(std::string(function) + "(). Dialog \"" + GetName() + "\", " + missing);
        return;
    }
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // Without a resource manager the widget gets an empty text.
    target->SetText(resources != nullptr ? resources->GetStringText(id, "", true) : std::wstring());
}

void CDialogBase::SetPosition(int x, int y)
{
    if (m_window == nullptr)
        return;
    // Two calls, each keeping the other coordinate from the current area: x is placed first, then
    // y.
    m_window->SetPosition(vorn::ClampTo<int16_t>(x), m_window->GetArea().y);
    m_window->SetPosition(m_window->GetArea().x, vorn::ClampTo<int16_t>(y));
}

void CDialogBase::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    // The order action, tag, shown is the save format for both writing and reading; the version is
    // not used.
    vorn::aSerialize::SerializeInteger(unit, m_userAction);
    vorn::aSerialize::SerializeString(unit, m_userTag);
    bool shown = IsShown();
    vorn::aSerialize::SerializeBool(unit, shown);
    // On writing, shown carries the current visibility; on reading, it carries the saved value,
    // which is applied at once.
    if (unit.GetMode() == aSerializeUnit::ModeRead && m_window != nullptr)
        m_window->SetVisible(shown);
}

void SerializeDialogBase(aSerializeUnit& unit, CDialogBase& dialog)
{
    aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
    // Without a child unit nothing is written or read.
    if (child == nullptr)
        return;
    uint8_t version = 0;
    // Version 0 is written; on reading, whatever byte the save holds is passed on.
    child->SerializeBytes(&version, 1);
    // The qualified call bypasses a derived override, so only the base fields go into this child.
    dialog.CDialogBase::Serialize(*child, version);
    child->Finish();
}

void CDialogBase::FireScriptEvent(lua_State* L, CDialogBase* dialog, int32_t code, void* data)
{
    const char* name = nullptr;
    switch (code)
    {
    case DE_Shown:
        name = "OnDialogShow";
        break;
    case DE_Closed:
        name = "OnDialogClose";
        break;
    case DE_Click:
        name = "OnDialogClick";
        break;
    case DE_UserAction:
        name = "OnDialogEvent";
        break;
    default:
        return;
    }
    // Checked after the switch, so events without handlers return before anything else.
    if (L == nullptr || dialog == nullptr)
        return;
    CallDialogHandler(L, name, dialog, code, data);
    // A Click on window "Options" calls OnDialogClick, then OnDialogClick_Options, both with the
    // same arguments.
    CallDialogHandler(L, std::string(name) + "_" + dialog->GetName(), dialog, code, data);
}

void CDialogBase::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

// A text set on a widget is copied twice into fresh memory (the widget's and
// its text block's, or a memo's lines): a text of 8 million characters set as
// a caption took 1.24 s in one call, as a memo's text 0.74 s (Release).
constexpr double kDialogTextCharSeconds = 150e-9;

void LuaSetCaption(CDialogBase& self, const std::string& id, lua_State* L)
{
    // Charged before SetCaption, so the budget is asked before the text is copied; the empty
    // second id adds nothing.
    LuaChargeDialogTexts(L, id, std::string(), "CDialog:SetCaption");
    self.SetCaption(id);
}

void LuaSetInfoText(CDialogBase& self, const std::string& id, lua_State* L)
{
    LuaChargeDialogTexts(L, id, std::string(), "CDialog:SetInfoText");
    self.SetInfoText(id);
}

} // namespace

void LuaChargeDialogTexts(lua_State* L, const std::string& first, const std::string& second, const char* doing)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // Without a resource manager nothing is charged.
    if (resources == nullptr)
        return;
    double characters = 0.0;
    for (const std::string* id : {&first, &second})
        if (!id->empty())
            characters += static_cast<double>(resources->GetStringText(*id, "", false).size());
    LuaChargeTextCharacters(L, characters, doing);
}

void LuaChargeTextCharacters(lua_State* L, const double characters, const char* doing)
{
    // For example, 3,000 characters at 150 ns each charge 0.45 ms.
    LuaChargeSeconds(L, characters * kDialogTextCharSeconds, doing, LuaWork::Engine);
}

// A text copied into a block and laid out in lines: an item's text of 8 million
// characters laid out for its six pictures took 4.55 s (Release).
constexpr double kTextLayoutCharSeconds = 90e-9;

// A shown text's checksum (kept to tell a script's own text from the string's
// in a save) and a compare with the text shown: 1.2-3.5 ns and 0.13-0.65 ns a
// character (Release, idle and loaded).
constexpr double kTextSumCharSeconds = 2.5e-9;
constexpr double kTextCompareCharSeconds = 0.5e-9;

void LuaChargeTextLayout(lua_State* L, const double characters, const double summed, const char* doing)
{
    // Layout and summing are charged together: 10,000 characters laid out and 10,000 summed give
    // 0.9 ms plus 0.025 ms.
    LuaChargeSeconds(L, characters * kTextLayoutCharSeconds + summed * kTextSumCharSeconds, doing,
                     LuaWork::Engine);
}

void LuaChargeTextCompare(lua_State* L, const double characters, const char* doing)
{
    // A million characters at 0.5 ns each charge 0.5 ms.
    LuaChargeSeconds(L, characters * kTextCompareCharSeconds, doing, LuaWork::Engine);
}

namespace
{

// What the dialog's Show decodes (a journal's pictures) is paid for first.
int LuaShow(CDialogBase& self, lua_State* L)
{
    // The charge comes first, so the Show happens only after the frame has been asked to pay for
    // it.
    LuaChargeDialogShow(L, self, "CDialog:Show");
    self.Show();
    return 0;
}

} // namespace

void LuaChargeDialogShow(lua_State* L, const CDialogBase& dialog, const char* doing)
{
    // A dialog without its own PayForShow never calls pay, so it charges nothing; amounts of zero
    // or less are skipped.
    dialog.PayForShow([L, doing](const double seconds) {
        if (seconds > 0.0)
            LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    });
}

void CDialogBase::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CDialog", LuaIndexStyle::Table);
    // Registration runs only when the class table is new; later calls return at once.
    if (!cls.IsNew())
        return;
    // Show, SetCaption and SetInfoText go through the charging wrappers above; the other methods
    // bind the members directly.
    cls.Method("GetName", &CDialogBase::GetName)
        .Method("Show", &LuaShow)
        .Method("Close", &CDialogBase::Close)
        .Method("IsShown", &CDialogBase::IsShown)
        .Method("IsModal", &CDialogBase::IsModal)
        .Method("GetUserAction", &CDialogBase::GetUserAction)
        .Method("SetUserTag", &CDialogBase::SetUserTag)
        .Method("GetUserTag", &CDialogBase::GetUserTag)
        .Method("SetCaption", &LuaSetCaption)
        .Method("SetInfoText", &LuaSetInfoText)
        .Method("SetPosition", &CDialogBase::SetPosition);
}

} // namespace qe
