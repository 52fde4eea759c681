#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One hint target of "Items.ini" and how the player's progress closes it.
// Only the state is saved; everything else comes from the file.
struct HintItem
{
    enum State : int32_t
    {
        STATE_OPEN = 0,
        STATE_TAKEN = 1,
        STATE_USED = 2,
        STATE_DONE = 3,
    };

    std::string name;
    std::string layer;
    std::string cstore;
    std::vector<std::string> closeIfUse;
    std::vector<std::string> locations;
    int32_t state = STATE_OPEN;
    // Records of the same CHintItems, without repeats.
    std::vector<HintItem*> depends;
    std::vector<std::string> highlightLayers;
    bool closeByClick = false;

    bool IsOpen() const { return state == STATE_OPEN; }
    // True when none of the depends is open any more.
    bool DependsMet() const
    {
        for (const HintItem* depend : depends)
            if (depend->IsOpen())
                return false;
        return true;
    }
};
