#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/aTextBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

class aAdvAnim;
class aFont;
class aImage;
class aMask;
class aResManager;
class Sprite;

namespace demo
{

// The demo scene, as the demo viewer shows it and the end-to-end test checks
// it: the gate, the items in a row with the lantern icon of the inventory sheet
// after them, the candle, a wrapped introduction, the centred title and the
// Cyrillic greeting, on a 1024 x 768 screen.
constexpr const char* kGroup = "demo";
constexpr uint16_t kScreenWidth = 1024;
constexpr uint16_t kScreenHeight = 768;

// The texts' colours are found nowhere in the demo pictures, so that a look at
// the screen can tell text from picture.
constexpr uint32_t kIntroColour = 0xFFFFFF00;
constexpr uint32_t kTitleColour = 0xFF00FFFF;
constexpr uint32_t kGreetingColour = 0xFFFFFFFF;

constexpr float kIntroX = 40.0f;
constexpr float kIntroY = 120.0f;
constexpr uint16_t kIntroWidth = 300;
constexpr float kTitleY = 20.0f;
constexpr float kTitleHeight = 40.0f;
constexpr float kGreetingX = 40.0f;
constexpr float kGreetingY = 700.0f;
constexpr float kCandleX = 700.0f;
constexpr float kCandleY = 580.0f;

// Queues everything the scene shows from "gamedata:" into kGroup; false when
// something was not queued.
bool QueueScene(aResManager& resources);

// What the scene draws; every pointer is owned by the resource manager.
class Scene
{
public:
    // Finds the loaded resources and lays the introduction out; false when the
    // background, the candle or a font is missing (items may be).
    bool Take(aResManager& resources);
    void Update(float seconds);
    void Draw() const;

    // Where the item of that place in the row goes; the icon comes after the items.
    static aVector2 ItemPosition(size_t place);

    aImage* background = nullptr;
    std::vector<Sprite*> items; // key, coin, bottle, lantern, as far as they loaded
    Sprite* icon = nullptr;
    aAdvAnim* candle = nullptr;
    aMask* door = nullptr;
    aFont* main = nullptr;
    aFont* title = nullptr;
    std::wstring titleText;
    std::wstring greeting;
    std::unique_ptr<aTextBlock> intro;
};

} // namespace demo
} // namespace vorn
