/*
 * Builds test input for the chapel door puzzle: an objects text that lays the door's items out as
 * plain rectangles, and ChapelSaved, a copy of the door's own saved fields. ChapelSaved::From
 * fills the copy from a door's getters. A test then edits it, for example with Arrange, and
 * WriteChapelSave writes the game room's part followed by these fields, in the order Write lays
 * out, into a unit that the door's Serialize can read back.
 */
#pragma once

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/MinigameSave.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game::test
{

// The chapel door's items as rectangles, in a 1024 x 768 room: the rings'
// holes centred on (400, 300); the gem templates on the line to the right of
// it (ring 0 measured at 60 pixels, ring 1 at 100, ring 2 at 140, shadows 4
// further out), each turning about its centre; locks, bars and gears apart.
inline const char* const kChapelObjects =
    "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
    "[C3]\nClass=rectangle\nPosition=240 140\nSize=320 320\n"
    "[C2]\nClass=rectangle\nPosition=280 180\nSize=240 240\n"
    "[C1]\nClass=rectangle\nPosition=320 220\nSize=160 160\n"
    "[C1_HOLES]\nClass=rectangle\nPosition=250 150\nSize=300 300\nClickable=0\n"
    "[C2_HOLES]\nClass=rectangle\nPosition=250 150\nSize=300 300\nClickable=0\n"
    "[C3_HOLES]\nClass=rectangle\nPosition=250 150\nSize=300 300\nClickable=0\n"
    "[GEM1]\nClass=rectangle\nPosition=530 290\nSize=20 20\nRotateCenter=10 10\n"
    "[GEM1_SHADOW]\nClass=rectangle\nPosition=534 290\nSize=20 20\nRotateCenter=10 10\n"
    "[GEM2]\nClass=rectangle\nPosition=450 290\nSize=20 20\nRotateCenter=10 10\n"
    "[GEM2_SHADOW]\nClass=rectangle\nPosition=454 290\nSize=20 20\nRotateCenter=10 10\n"
    "[GEM3]\nClass=rectangle\nPosition=490 290\nSize=20 20\nRotateCenter=10 10\n"
    "[GEM3_SHADOW]\nClass=rectangle\nPosition=494 290\nSize=20 20\nRotateCenter=10 10\n"
    "[LOCK1]\nClass=rectangle\nPosition=600 100\nSize=40 20\n"
    "[LOCK2]\nClass=rectangle\nPosition=600 200\nSize=40 20\n"
    "[LOCK3]\nClass=rectangle\nPosition=600 300\nSize=40 20\n"
    "[BAR1]\nClass=rectangle\nPosition=700 100\nSize=10 60\n"
    "[BAR2]\nClass=rectangle\nPosition=720 100\nSize=10 60\n"
    "[BAR3]\nClass=rectangle\nPosition=740 100\nSize=10 60\n"
    "[GEAR1]\nClass=rectangle\nPosition=800 500\nSize=30 30\n"
    "[BIG_GEAR1]\nClass=rectangle\nPosition=840 500\nSize=50 50\n"
    "[GEAR2]\nClass=rectangle\nPosition=800 560\nSize=30 30\n"
    "[BIG_GEAR2]\nClass=rectangle\nPosition=840 560\nSize=50 50\n"
    "[GEAR3]\nClass=rectangle\nPosition=800 620\nSize=30 30\n";

// The door's own saved fields, spelled out independently of the room: what a
// test restores (Write after the game room's part) and what it expects back.
struct ChapelSaved
{
    struct Pin
    {
        int32_t colour = 3;
        // Stays -1 until From copies the door's value or Arrange lists the pin in some ring's
        // slots.
        int32_t ring = -1;
    };
    struct Ring
    {
        // Pin indices in slot order; slotCount is written on its own after them, so a crafted save
        // can make the two disagree.
        std::vector<int32_t> slots;
        int32_t slotCount = 0;
        // Written by Write in exactly this order, after slotCount.
        float angle = 0, centreX = 0, centreY = 0, referenceX = 0, referenceY = 0, gemRadius = 0,
              shadowRadius = 0;
    };
    struct Lock
    {
        // Held as one byte because Write stores it as one; From narrows the door's value with
        // uint8_t(...), and shakePhase the same way.
        uint8_t opened = 0;
        float openTime = 0, shakeTime = 0;
        uint8_t shakePhase = 0;
        float barTime = 0;
    };
    struct Gear
    {
        float angle = 0;
        int32_t direction = 1;
    };

    // Copies every saved field through the door's getters. Pins, rings, locks and gears keep the
    // door's own order, which is also the order Write emits them in.
    static ChapelSaved From(const CChapelDoorMG& door)
    {
        ChapelSaved s;
        for (const auto& pin : door.GetPins())
            s.pins.push_back({pin.colour, pin.ring});
        for (const auto& r : door.GetRings())
            s.rings.push_back({r.slots, r.slotCount, r.angle, r.centreX, r.centreY, r.referenceX,
                               r.referenceY, r.gemRadius, r.shadowRadius});
        for (const auto& l : door.GetLocks())
            s.locks.push_back({uint8_t(l.opened), l.openTime, l.shakeTime, uint8_t(l.shakePhase), l.barTime});
        for (const auto& g : door.GetGears())
            s.gears.push_back({g.angle, g.direction});
        s.state = door.GetPuzzleState();
        s.selectedRing = door.GetSelectedRing();
        s.selectedPin = door.GetSelectedPin();
        s.selectedColour = door.GetSelectedColour();
        s.snapSpeed = door.GetSnapSpeed();
        s.currentSpeed = door.GetCurrentSpeed();
        s.snapDelta = door.GetSnapDelta();
        s.shownAngle = door.GetShownAngle();
        s.pressX = door.GetPressPoint().x;
        s.pressY = door.GetPressPoint().y;
        s.pressAngle = door.GetPressAngle();
        s.dragAngle = door.GetDragAngle();
        s.lastDragAngle = door.GetLastDragAngle();
        s.active = door.IsActive() ? 1 : 0;
        s.winState = door.GetWinState();
        return s;
    }

    // Pins 0 to 14 keep their colours; the slots given per ring (pin indices)
    // decide which ring each pin names.
    void Arrange(const std::vector<std::vector<int32_t>>& slotsOfRings)
    {
        // Stops at the shorter of the two lists, so extra slot lists are ignored and rings without
        // one keep their slots. A pin listed on two rings ends up naming the later one. Example:
        // Arrange({{0, 1}, {2}}) sets ring 0's slots to {0, 1} and pins 0 and 1 to ring 0, then
        // ring 1's slots to {2} and pin 2 to ring 1.
        for (size_t k = 0; k < slotsOfRings.size() && k < rings.size(); ++k)
        {
            rings[k].slots = slotsOfRings[k];
            // Indices outside the pin list still go into the slots, but they set no pin's ring.
            for (const int32_t pin : slotsOfRings[k])
                if (pin >= 0 && size_t(pin) < pins.size())
                    pins[size_t(pin)].ring = int32_t(k);
        }
    }

    // The own fields as the room writes them, raw (nothing checked).
    void Write(vorn::aSerialize::aSerializeUnit& unit) const
    {
        using namespace vorn::aSerialize;
        // Each count goes into unit itself, ahead of the child elements it counts, through a
        // uint32_t copy of the size_t.
        const auto count = [&unit](size_t n)
        {
            uint32_t value = uint32_t(n);
            unit.SerializeSize(value);
        };
        // These writers take the target unit as an argument, so the same calls serve both a child
        // element and the top unit.
        const auto i32 = [](aSerializeUnit& u, int32_t v) { SerializeInteger(u, v); };
        const auto f32 = [](aSerializeUnit& u, float v) { SerializeFloat(u, v); };
        // Writes one raw byte; opened, shakePhase and active each take one byte.
        const auto byte = [](aSerializeUnit& u, uint8_t v) { u.SerializeBytes(&v, 1); };
        count(pins.size());
        for (const Pin& pin : pins)
        {
            // Each pin gets its own child element, which is finished before the next one is
            // opened.
            aSerializeUnit& c = OpenElement(unit);
            i32(c, pin.colour);
            i32(c, pin.ring);
            c.Finish();
        }
        count(rings.size());
        for (const Ring& r : rings)
        {
            aSerializeUnit& c = OpenElement(unit);
            // A ring's slots carry their own size prefix inside the child, ahead of slotCount.
            uint32_t n = uint32_t(r.slots.size());
            c.SerializeSize(n);
            for (const int32_t pin : r.slots)
                i32(c, pin);
            i32(c, r.slotCount);
            for (const float v :
                 {r.angle, r.centreX, r.centreY, r.referenceX, r.referenceY, r.gemRadius, r.shadowRadius})
                f32(c, v);
            c.Finish();
        }
        count(locks.size());
        for (const Lock& l : locks)
        {
            aSerializeUnit& c = OpenElement(unit);
            byte(c, l.opened);
            f32(c, l.openTime);
            f32(c, l.shakeTime);
            byte(c, l.shakePhase);
            f32(c, l.barTime);
            c.Finish();
        }
        count(gears.size());
        for (const Gear& g : gears)
        {
            aSerializeUnit& c = OpenElement(unit);
            f32(c, g.angle);
            i32(c, g.direction);
            c.Finish();
        }
        // After the four lists, the scalars go straight into the top unit: four integers, nine
        // floats, the active byte, then winState.
        for (const int32_t v : {state, selectedRing, selectedPin, selectedColour})
            i32(unit, v);
        for (const float v : {snapSpeed, currentSpeed, snapDelta, shownAngle, pressX, pressY, pressAngle,
                              dragAngle, lastDragAngle})
            f32(unit, v);
        byte(unit, active);
        i32(unit, winState);
    }

    std::vector<Pin> pins;
    std::vector<Ring> rings;
    std::vector<Lock> locks;
    std::vector<Gear> gears;
    int32_t state = 0, selectedRing = -1, selectedPin = -1, selectedColour = -1;
    float snapSpeed = 0, currentSpeed = 0, snapDelta = 0, shownAngle = 0, pressX = 0, pressY = 0,
          pressAngle = 0, dragAngle = 0, lastDragAngle = 0;
    uint8_t active = 0;
    int32_t winState = 0;
};

// The unit of a saved door: the game room's part of door, then saved's fields.
inline void WriteChapelSave(vorn::aSerialize::aSerializeUnit& unit, CChapelDoorMG& door,
                            const ChapelSaved& saved)
{
    // The game room's part comes first, then the door's own fields, the order in which the door's
    // Serialize reads them back.
    SerializeGameRoomPart(unit, door);
    saved.Write(unit);
}

} // namespace game::test
