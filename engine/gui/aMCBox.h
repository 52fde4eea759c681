#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/aTextStyle.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace vorn
{
class aFont;
}

namespace vorn::Utils
{

// Auto-repeat for held keys: a key fires on the frame it goes down, again after
// the first delay, then once per period while it stays down.
class aKeyRepeater
{
public:
    aKeyRepeater(float delay, float period) : m_delay(delay), m_period(period) {}
    virtual ~aKeyRepeater() = default;

    // Steps every key asked about so far.
    void StepRepeats(float seconds);
    // Whether the keyboard key fires in this frame.
    bool KeyFires(uint8_t key);
    // Whether the mouse button (0 left, 1 right, 2 middle) fires in this frame.
    bool ButtonFires(int32_t button);

private:
    struct Entry
    {
        float elapsed = 0.0f;
        bool active = false;
        bool first = false;
        bool fire = false;
    };
    void PStep(Entry& entry, bool down, float seconds) const;
    bool PAsk(std::map<int32_t, Entry>& entries, int32_t code, bool down);
    static bool PKeyDown(uint8_t key);
    static bool PButtonDown(int32_t button);

    float m_delay;
    float m_period;
    std::map<int32_t, Entry> m_keys;
    std::map<int32_t, Entry> m_buttons;
};

// One row of the box: laid-out text in a cell.
class aMCBox_Item
{
public:
    aMCBox_Item() = default;
    aMCBox_Item(const std::wstring& text, const aTextStyle* style, const std::string& id);
    virtual ~aMCBox_Item() = default;

    virtual aTextBlock& GetTextBlock() { return m_block; }
    virtual void SetText(const std::wstring& text);
    virtual const aTextStyle* GetTextStyle() const { return m_style; }
    virtual void SetTextStyle(const aTextStyle* style);
    // The text's size, rounded up.
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    // The cell's size, rounded.
    virtual int32_t GetCellWidth() const;
    virtual int32_t GetCellHeight() const;
    virtual Rect GetRect() const;
    virtual void ApplyFont();
    virtual void SetPosition(const Point& position) { m_x = position.x; m_y = position.y; }
    virtual Point GetPosition() const { return Point(m_x, m_y); }
    virtual void SetCellSize(uint16_t width, uint16_t height);
    // An inactive row is shown but cannot be hovered, clicked or reached by the keys.
    virtual bool IsInactive() const { return false; }
    virtual void Update(float seconds) {}
    virtual void Draw(const Point& origin);

    const std::string& GetId() const { return m_id; }

protected:
    aTextBlock m_block;
    std::string m_id;
    const aTextStyle* m_style = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

// A key on the left and its value on the right of the same cell.
class aKeyVal_MCBoxItem : public aMCBox_Item
{
public:
    aKeyVal_MCBoxItem(const std::string& key, const std::string& value, const aTextStyle* style,
                      const std::string& separator);

    void SetValue(const std::string& value);
    int32_t GetWidth() const override;
    void Draw(const Point& origin) override;

    const std::wstring& GetValue() const { return m_value; }

private:
    std::wstring m_value;
    aVector2 m_valueSize;
};

// A self-drawing list laid out as a grid of equal cells inside an area: one
// column while the rows fit, more when they do not. The owner calls Update and
// Draw every frame; the selection follows the mouse and the arrow keys.
class aMCBox : public aKeyRepeater
{
public:
    static constexpr uint8_t kKeyEnter = 28;
    static constexpr uint8_t kKeyUp = 200;
    static constexpr uint8_t kKeyLeft = 203;
    static constexpr uint8_t kKeyRight = 205;
    static constexpr uint8_t kKeyDown = 208;

    aMCBox();

    void SetArea(const Rect& area);
    void SetStyle(uint32_t background, uint32_t border, uint32_t selection, uint32_t borderWidth,
                  uint32_t rowSpacing, uint32_t columnSpacing);
    void SetLayoutOptions(bool autoWidth, bool autoHeight, int32_t horzAlign, int32_t vertAlign);
    void SetCaption(const std::wstring& text, aFont* font, uint32_t headerColor, uint32_t textColor,
                    const aVector2* scale);
    void AddItem(const std::shared_ptr<aMCBox_Item>& item);
    bool RemoveItem(uint32_t index);
    // Takes these items in this order, as their maker styled them: one pass,
    // however many of the old ones go. The selection goes with the old list.
    void SetItems(std::deque<std::shared_ptr<aMCBox_Item>> items);
    aMCBox_Item* GetItem(uint32_t index) const;
    void Clear();
    bool SetSelected(int32_t index);
    // The row clicked or confirmed in this frame, else -1.
    int32_t Update(float seconds);
    void Draw();
    bool HitTestItem(int32_t index, int32_t x, int32_t y) const;
    void Layout();

    int32_t GetSelected() const { return m_selected; }
    const Rect& GetBoxRect() const { return m_boxRect; }
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    uint32_t GetLaidOutCount() const { return m_laidOut; }
    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_items.size()); }
    uint32_t GetMinWidth() const { return m_minWidth; }
    uint32_t GetHeaderHeight() const { return m_headerHeight; }
    bool IsLayoutDirty() const { return m_layoutDirty; }
    void SetKeyboardNavigation(bool on) { m_keyboard = on; }
    aTextStyle& GetTextStyle() { return m_style; }

private:
    void PHover();
    void PKeys();
    bool PIsInactive(int32_t index) const;
    void PPlace(uint16_t cellW, uint16_t cellH, bool columnMajor);
    void PBoxRect(uint16_t cellW, uint16_t cellH);

    Rect m_area{0, 0, 400, 300};
    int32_t m_horzAlign = 0;
    int32_t m_vertAlign = 2;
    aTextStyle m_style;
    Rect m_boxRect;
    uint32_t m_background = 0xFF0000FFu;
    uint32_t m_border = 0xFFD0D0D0u;
    uint32_t m_selection = 0xFFFFFFFFu;
    uint32_t m_borderWidth = 2;
    uint32_t m_rowSpacing = 4;
    uint32_t m_columnSpacing = 16;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    bool m_autoWidth = false;
    bool m_autoHeight = false;
    bool m_keyboard = true;
    bool m_layoutDirty = true;
    aResHold<aFont> m_captionFont;
    uint32_t m_captionColor = 0xFFFFFFFFu;
    aVector2 m_captionScale{1.0f, 1.0f};
    std::wstring m_caption;
    uint32_t m_headerColor = 0;
    uint32_t m_minWidth = 0;
    uint32_t m_headerHeight = 0;
    std::deque<std::shared_ptr<aMCBox_Item>> m_items;
    uint32_t m_laidOut = 0;
    int32_t m_selected = -1;
    int32_t m_pressed = -1;
    int32_t m_lastMouseX = -1;
    int32_t m_lastMouseY = -1;
    // Whether the keys searched backwards in this frame.
    bool m_backwards = false;
};

} // namespace vorn::Utils
