// Star and hint effects from untrusted input: the input is cut at the first two
// lines "#--" into star init texts (one a line, each played as a "Star" and a
// "Hint" and shown through the star manager), the star manager's saved part
// and an item's saved effects (where "Star" and "Hint" records rebuild
// themselves), the last two as archive trees. Only the archive's exception may
// leave a reader; the stars listed afterwards are the room's own items, and
// everything updates, draws and saves again.
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "fuzz/VizFuzzRig.h"
#include "game/app/CItemEffectStar.h"
#include "game/app/CItemHint.h"
#include "game/app/CMagicStarManager.h"
#include "game/app/GameClasses.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/media/effects/ParticlesFromText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const size_t kMaxLines = 16;

// Game settings with star presets and two modes, and a player in mode 0.
void Setup()
{
    static const bool done = []
    {
        vorn::fuzz::VizFuzzRig::Get();
        RegisterGameClasses();
        auto* const settings = new CGameSettings();
        settings->Psys["1"] = PsysSettings{"spark", "center center"};
        settings->Psys["2"] = PsysSettings{"sparks", "fill fill"};
        settings->Psys["3"] = PsysSettings{"spark", "1e30 nan"};
        settings->GameModes.resize(2);
        settings->GameModes[1].PS_HO = false;
        settings->HintEffect.ShowTime = 0.5f;
        settings->HintEffect.MinPoints = 4.0f;
        settings->HintEffect.FlySpeed = 2000.0f;
        auto* const profiles = new qe::CProfileManager();
        profiles->RegisterProfileProperty("GameMode", "0", 1);
        return true;
    }();
    (void)done;
}

// The particle resources of both effects, for one run: the draw buffers that
// particle systems share go with the last system, before the program's exit.
void AddParticles(vorn::aResManager& resources)
{
    const std::string steady = "fps 20\nemitter_type 1\nemitter_life -1 -1\nemit_per_sec 20 20\n"
                               "emitter_size 3 2\nparticle_life 1 1\nvelocity 0 0\n";
    for (const char* name : {"spark", "hint", "hint_ray0", "hint_ray1"})
        resources.AddResource(name, "", vorn::test::SystemFromLines(steady));
    for (const char* name : {"sparks", "hint_start", "hint_end"})
        resources.AddResource(
            name, "",
            vorn::test::GroupFromIni("[a]\nfps=20\nemitter_life=-1 -1\nemit_per_sec=5 9\nemitter_size=0 4\n"
                                     "[b]\npos=3 3\nfps=10\nemitter_life=0 0\nemit_per_sec=4 4\n"));
}

// Reads the bytes as an archive tree through read; bytes that are no tree read nothing.
template <class R> void ReadTree(const std::string& bytes, R read)
{
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tree))
        return;
    tree.Rewind();
    try
    {
        read(tree);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
}

// One room's stars and hints from the input's parts.
void Run(const std::vector<std::string>& parts)
{
    vorn::fuzz::VizFuzzRig& rig = vorn::fuzz::VizFuzzRig::Get();
    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse("[lamp]\nClass=rectangle\nPosition=10 10\nSize=40 20\n"
                  "[door]\nClass=rectangle\nPosition=60 5\nSize=0 0\n"
                  "[hole]\nClass=mask\nPosition=0 50\nSize=8 8\n");
    qe::CLogicItemManager items;
    items.CreateItems("Fuzz", nullptr, &objects, nullptr);
    const std::vector<qe::CLogicItem*> list(items.GetDrawList());
    if (list.empty())
        __builtin_trap();
    CMagicStarManager stars(&items);

    std::vector<std::string> lines;
    vorn::SplitString(parts[0], lines, "\n");
    for (size_t i = 0; i < lines.size() && i < kMaxLines; ++i)
    {
        qe::CLogicItem* const item = list[i % list.size()];
        item->GetEffectManager()->Play("Star", lines[i]);
        item->GetEffectManager()->Play("Hint", lines[i]);
        stars.ShowMagicStars(item->GetName(), lines[i]);
        if (i % 3 == 2)
            stars.HideMagicStars(list[(i / 3) % list.size()]->GetName());
    }
    ReadTree(parts[1], [&stars](aSerializeUnit& unit) { stars.Serialize(unit); });
    ReadTree(parts[2], [&list](aSerializeUnit& unit) { list[0]->GetEffectManager()->Serialize(unit); });

    for (const auto& entry : stars.GetStars())
        for (const qe::CLogicItem* item : entry.second)
            if (item == nullptr || items.GetItem(item->GetName(), false) != item)
                __builtin_trap();

    // Frames in both game modes, the room moved and fading, the hints drawn as the panel does.
    qe::CProfileManager::GetInstance()->GetCurrentProfile().SetProperty("GameMode", "0");
    for (int frame = 0; frame < 4; ++frame)
    {
        if (frame == 2)
            qe::CProfileManager::GetInstance()->GetCurrentProfile().SetProperty("GameMode", "1");
        items.Update(0.2f);
        if (rig.server->beginScene())
        {
            items.Render(1.0f);
            stars.Render(vorn::aVector2(float(frame), 2.0f), frame == 3 ? 0.5f : 1.0f);
            for (qe::CLogicItem* const item : list)
            {
                qe::CItemEffectManager& effects = *item->GetEffectManager();
                const auto hint = effects.FindEffect("Hint");
                if (hint != effects.GetEffects().end())
                    if (auto* const running = dynamic_cast<CItemHint*>(hint->get()))
                        running->Render();
            }
            rig.server->endScene();
        }
        rig.machine->ClearCalls();
    }

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    stars.Serialize(unit);
    for (qe::CLogicItem* const item : list)
        item->GetEffectManager()->Serialize(unit);
    unit.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    Setup();
    vorn::fuzz::VizFuzzRig& rig = vorn::fuzz::VizFuzzRig::Get();
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n#--\n", 3);

    AddParticles(rig.resources);
    Run(parts);
    rig.resources.DeleteGroup("");
    return 0;
}
