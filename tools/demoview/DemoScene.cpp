/*
 * Loads and draws a fixed demo scene from the gamedata tree. QueueScene adds the needed folders
 * and single files to the resource manager under kGroup. Scene::Take looks them up by name once
 * loading is done and lays out the intro text, and Update and Draw then animate and paint them.
 * Draw and Update use the background, candle, fonts and intro without checks, so they need a prior
 * Take that returned true.
 */
#include "tools/demoview/DemoScene.h"

#include "engine/core/Rect.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"

#include <tuple>

namespace vorn::demo
{

using aFileSystem::aPath;

bool QueueScene(aResManager& resources)
{
    const auto folder = [](const wchar_t* name) { return aPath(std::wstring(L"gamedata:") + name); };
    // Backgrounds are queued as plain images, items as sprites.
    bool queued =
        resources.AddDirToTask(folder(L"Pictures\\Backgrounds"), "Image", kGroup, nullptr, nullptr, true, true);
    // Each call comes before && queued, so every later folder is still queued after an earlier one
    // fails, and the result is false if any failed.
    queued =
        resources.AddDirToTask<Sprite>(folder(L"Pictures\\Items"), kGroup, nullptr, nullptr, true, true) && queued;
    // Each single file is named with its folder and its resource type.
    for (const auto& [where, file, type] : {
             std::make_tuple(L"Pictures\\Inventory", L"icons.sprites", "Sprite"),
             std::make_tuple(L"Pictures\\Anims", L"candle.anim", "AdvAnim"),
             std::make_tuple(L"Pictures\\Masks", L"gate_door.mask", "Mask"),
             std::make_tuple(L"Fonts", L"Main.font", "Font"),
             std::make_tuple(L"Fonts", L"Title.font", "Font"),
         })
        queued =
            resources.AddOneResourceToTask(folder(where), file, type, kGroup, nullptr, nullptr, true, true) &&
            queued;
    return resources.AddStringDirToTask(folder(L"Text"), kGroup, nullptr, nullptr, true, true) && queued;
}

bool Scene::Take(aResManager& r)
{
    background = r.GetImage("gate", kGroup, true);
    items.clear();
    // Missing item sprites are skipped, so the row closes up.
    for (const char* name : {"key", "coin", "bottle", "lantern"})
        if (Sprite* const item = r.GetTyped<Sprite>(name, kGroup, true))
            items.push_back(item);
    icon = r.GetTyped<Sprite>("icon_lantern", kGroup, true);
    candle = r.GetTyped<aAdvAnim>("candle", kGroup, true);
    door = r.GetTyped<aMask>("gate_door", kGroup, true);
    main = r.GetTyped<aFont>("Main", kGroup, true);
    title = r.GetTyped<aFont>("Title", kGroup, true);
    titleText = r.GetStringText("TITLE", kGroup, true);
    greeting = r.GetStringText("greeting_ru", kGroup, true);
    // Only these four are checked.
    if (background == nullptr || candle == nullptr || main == nullptr || title == nullptr)
        return false;

    intro = std::make_unique<aTextBlock>(r.GetStringText("INTRO", kGroup, true), kIntroWidth, 0, false);
    aTextStyle& style = intro->GetStyle();
    style.font = main;
    style.wordWrap = true;
    style.color = aColor(kIntroColour);
    style.overrides |= aTextStyle::OVERRIDE_FONT | aTextStyle::OVERRIDE_WORD_WRAP | aTextStyle::OVERRIDE_COLOR;
    intro->Update(nullptr);
    return true;
}

void Scene::Update(const float seconds)
{
    candle->Update(seconds);
}

aVector2 Scene::ItemPosition(const size_t place)
{
    // Slots are 100 pixels apart on one row: slot 0 at x 100, slot 3 at x 400.
    return aVector2(100.0f + 100.0f * static_cast<float>(place), 600.0f);
}

void Scene::Draw() const
{
    background->Draw(0.0f, 0.0f);
    for (size_t place = 0; place < items.size(); ++place)
    {
        const aVector2 at = ItemPosition(place);
        items[place]->Draw(&at, aColor(0xFFFFFFFF));
    }
    if (icon != nullptr)
    {
        // The icon takes the next slot after the items: with all four found, x 500.
        const aVector2 at = ItemPosition(items.size());
        icon->Draw(&at, aColor(0xFFFFFFFF));
    }
    candle->Draw(kCandleX, kCandleY);
    intro->Draw(aVector2(kIntroX, kIntroY));
    title->DrawTextInRect(RectF(0.0f, kTitleY, float(kScreenWidth), kTitleHeight), titleText, HORZ_ALIGN_CENTER,
                          VERT_ALIGN_CENTER, true, aColor(kTitleColour));
    main->DrawText(aVector2(kGreetingX, kGreetingY), greeting, true, aColor(kGreetingColour));
}

} // namespace vorn::demo
