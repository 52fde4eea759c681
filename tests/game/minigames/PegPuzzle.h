#pragma once

#include "game/minigames/MinigameSave.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace game::test
{

// The own fields of the test puzzles and their saved form: two flags, moves
// 0..3, a turn, and up to eight pegs (slot 0..15, an angle), each through the
// puzzle rooms' save helpers.
struct PegPuzzleFields
{
    struct Peg
    {
        virtual ~Peg() = default;
        int32_t slot = 0;
        float angle = 0.0f;
    };
    static constexpr uint32_t kMaxPegs = 8;

    void Serialize(vorn::aSerialize::aSerializeUnit& unit, const std::string& head)
    {
        SerializeFlag(unit, active, head);
        SerializeFlag(unit, solved, head);
        SerializeInt(unit, moves, 0, 3, head);
        SerializeFiniteFloat(unit, turn, head);
        SerializeElements(unit, pegs, kMaxPegs, head,
                          [&head](vorn::aSerialize::aSerializeUnit& child, Peg& peg)
                          {
                              SerializeInt(child, peg.slot, 0, 15, head);
                              SerializeFiniteFloat(child, peg.angle, head);
                          });
    }
    // What a read may leave behind.
    bool Usable() const
    {
        if (moves < 0 || moves > 3 || !std::isfinite(turn) || pegs.size() > kMaxPegs)
            return false;
        for (const Peg& peg : pegs)
            if (peg.slot < 0 || peg.slot > 15 || !std::isfinite(peg.angle))
                return false;
        return true;
    }

    bool active = false;
    bool solved = false;
    int32_t moves = 0;
    float turn = 0.0f;
    std::vector<Peg> pegs;
};

} // namespace game::test
