#pragma once

#include "engine/core/aEventSender.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/gui/WidgetEvents.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn::GUI
{
class Widget;
}

namespace qe
{

// What a dialog tells its listeners: first those of every dialog, then its own.
enum DialogEvent : int32_t
{
    DE_BeforeShow = 0,
    DE_Shown = 1,
    DE_Closed = 2,
    DE_Click = 3,      // data: the clicked widget
    DE_UserAction = 4, // data: the int32_t code
    DE_BeginRender = 5,
    DE_EndRender = 6,
};

// The GUI connections a dialog made on one widget, and the widget's action code
// when it is one of the dialog's buttons.
struct WidgetSubscription
{
    std::vector<vorn::GUI::EventConnection> connections;
    int32_t userAction = -1; // -1: not a button
    uint8_t closeFlag = 0;
};

// The quest layer's object behind one top-level GUI window: it turns the
// window's widget events into dialog events for the program and for scripts,
// keeps the user action and user tag that scripts read after it closed, binds
// buttons to action codes and saves its state with the game. Game dialogs derive
// from it and are made by the dialog manager by window name; a window without a
// class of its name gets a plain CDialogBase. Main thread only.
class CDialogBase : public vorn::Templates::aObjFactory<CDialogBase>,
                    public vorn::Utils::aEventSender<CDialogBase>,
                    public vorn::aSerialize::aSerializeEntity,
                    public CLuaScriptable
{
    VORN_FACTORY_ROOT(CDialogBase, "DialogBase")

public:
    using Widget = vorn::GUI::Widget;
    using EventArgs = vorn::GUI::EventArgs;

    CDialogBase();
    // The copy keeps the original's window, texts and button codes but makes no
    // GUI connections of its own: those of the original call the original, and
    // only the original may cancel them.
    CDialogBase(const CDialogBase& other);
    CDialogBase& operator=(const CDialogBase&) = delete;
    ~CDialogBase() override;

    // Takes the window (owned by the GUI server), names the section after it and
    // subscribes its clicks and render events.
    virtual void Init(Widget* window);
    // The dialog's own fields: user action, user tag and shown flag. Reading
    // shows or hides the window without any dialog event.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // After a saved game was restored.
    virtual void OnGameRestored() {}
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }
    // Every frame while the window's own Visible flag is set.
    virtual void Update(float dt) {}
    // Nothing when there is no window or it is shown already.
    virtual void Show();
    // Tells pay the processor seconds Show will spend on data past its window's
    // own (pictures it finds and decodes): before each step of its own measure,
    // the seconds from the measure's start to that step's end, and last the
    // whole with Show's. pay refuses (throws) what the frame cannot pay.
    virtual void PayForShow(const std::function<void(double)>& pay) const {}
    // Nothing when there is no window or it is hidden already.
    virtual void Close();
    // Does not close the dialog.
    virtual void SetUserAction(int32_t code);
    virtual bool OnBeginRender(const EventArgs& args);
    virtual bool OnEndRender(const EventArgs& args);

    // Empty without a window.
    std::string GetName() const;
    Widget* GetWindow() const { return m_window; }
    bool IsShown() const;
    bool IsModal() const;
    int32_t GetUserAction() const { return m_userAction; }
    const std::string& GetUserTag() const { return m_userTag; }
    void SetUserTag(const std::string& tag) { m_userTag = tag; }
    // The window's first descendant named "Caption" (respectively "InfoText")
    // gets the text of the string resource id (empty when there is none).
    void SetCaption(const std::string& id);
    void SetInfoText(const std::string& id);
    void SetPosition(int x, int y);
    const std::map<Widget*, WidgetSubscription>& GetSubscriptions() const { return m_subscriptions; }

    // Subscribes handler, a member of this dialog's class D, to the widget's event.
    template <class D> void SubscribeEvent(Widget* widget, const std::string& event, bool (D::*handler)(const EventArgs&))
    {
        static_assert(std::is_base_of_v<CDialogBase, D>, "the handler belongs to a dialog");
        PSubscribe(widget, event, new vorn::GUI::_memberBinder<D>(static_cast<D*>(this), handler));
    }
    // The widget's event sets the user action to code and, with close set,
    // closes the dialog. False (nothing changes) when the widget is a button of
    // this dialog already, or there is no widget.
    bool RegisterButton(Widget* widget, const std::string& event, int32_t code, bool close);

    // Calls the script functions of a dialog event in the state L: the global
    // named after the event, then the one with "_" and the window name added.
    static void FireScriptEvent(lua_State* L, CDialogBase* dialog, int32_t code, void* data);

    static void RegisterLuaClass(lua_State* L);

protected:
    bool OnButtonEvent(const EventArgs& args);
    bool OnWidgetClick(const EventArgs& args);

private:
    // Subscribes every widget of the tree whose name does not begin with "auto_" to its Click.
    void PSubscribeClicks(Widget* widget);
    // Takes subscriber in every case; null when there is no widget.
    WidgetSubscription* PSubscribe(Widget* widget, const std::string& event, vorn::GUI::Subscriber* subscriber);
    // Sets the text of the first descendant named widgetName, or logs under function.
    void PSetText(const char* widgetName, const std::string& id, const char* function, const char* missing);

    Widget* m_window = nullptr;
    int32_t m_userAction = -1;
    std::string m_userTag;
    std::map<Widget*, WidgetSubscription> m_subscriptions;
};

// Charges the frame, before the texts are set, for setting the texts of the
// string ids first and second (empty ones skipped) on a dialog's widgets.
void LuaChargeDialogTexts(lua_State* L, const std::string& first, const std::string& second, const char* doing);
// Charges the frame for setting texts of that many characters on widgets.
void LuaChargeTextCharacters(lua_State* L, double characters, const char* doing);
// Charges the frame, before the work, for laying out texts of that many
// characters in all (a text laid out for several pictures counted for each)
// and for summing that many characters of texts shown.
void LuaChargeTextLayout(lua_State* L, double characters, double summed, const char* doing);
// Charges the frame, before the work, for comparing that many characters of a
// text with the one shown.
// What dialog's Show will spend on its data (PayForShow), charged before a
// script's call shows it.
void LuaChargeDialogShow(lua_State* L, const CDialogBase& dialog, const char* doing);
void LuaChargeTextCompare(lua_State* L, double characters, const char* doing);

// The base part of every dialog's section: an unnamed child holding a version
// byte and the fields of CDialogBase::Serialize. Derived dialogs begin with it.
void SerializeDialogBase(vorn::aSerialize::aSerializeUnit& unit, CDialogBase& dialog);

} // namespace qe
