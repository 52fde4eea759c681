// A room's saved sound effects from an untrusted archive tree (saved games come
// from outside), read into a room whose sounds already play. Only the archive's
// exception may leave the reader; whatever was read updates, leaves and enters
// the room, and a section that was read is written the same way twice in a row,
// by the object that read it and by one that read it back.
#include "engine/core/ByteOrder.h"
#include "engine/core/ILog.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/support/ClassesUpToQuest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// A mono 16-bit WAVE file of frames samples of one value.
std::vector<uint8_t> ConstantWav(const uint32_t frames, const int16_t value)
{
    const uint32_t rate = 48000;
    const uint32_t bytes = frames * 2;
    std::vector<uint8_t> out(44 + bytes);
    uint8_t* p = out.data();
    const auto tag = [&p](const char* text)
    {
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<uint8_t>(text[i]);
    };
    const auto u32 = [&p](const uint32_t value)
    {
        vorn::WriteLE32(p, value);
        p += 4;
    };
    const auto u16 = [&p](const uint16_t value)
    {
        vorn::WriteLE16(p, value);
        p += 2;
    };
    tag("RIFF");
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(value));
    return out;
}

// The room "Fuzz": items "lamp" and "box", sounds "drip" and "whirr" of its
// own and "bell" in "RoomCommon", on the manual output (never pulled).
struct Rig
{
    Rig()
    {
        vorn::SetLog(&quiet);
        vorn::platform::audio::SetAudioOutput(&output);
        vorn::test::RegisterClassesUpToQuest();
        folder = std::filesystem::temp_directory_path() /
                 ("vorn_fuzz_room_sound_fx_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        if (!core.RegisterPlugins())
            std::abort();
        core.SetAssign(L"fuzz", vorn::aFileSystem::aPath(folder.wstring()));
        AddSound("drip", "Fuzz", 1000);
        AddSound("whirr", "Fuzz", 3000);
        AddSound("bell", qe::CRoomSoundFx::kCommonGroup, -2000);

        vorn::aFileSystem::aOptionsFile objects;
        objects.Parse("[lamp]\nClass=rectangle\nSize=4 4\n[box]\nClass=rectangle\nSize=2 2\n");
        items.CreateItems("Fuzz", nullptr, &objects, nullptr);
    }
    ~Rig()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void AddSound(const std::string& name, const std::string& group, const int16_t value)
    {
        const std::vector<uint8_t> wav = ConstantWav(4800, value);
        const std::filesystem::path file = folder / (group + "_" + name + ".wav");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                    std::streamsize(wav.size()));
        auto sound = std::make_shared<vorn::aSound>();
        const vorn::aFileSystem::aPath path(L"fuzz:" + file.filename().wstring());
        if (!sound->Load(path, "", nullptr, const_cast<char*>("~SFX~")))
            std::abort();
        resources.AddResource(name, group, sound);
    }

    static Rig& Get()
    {
        static Rig rig;
        return rig;
    }

    vorn::NullLog quiet;
    vorn::platform::audio::ManualAudioOutput output;
    std::filesystem::path folder;
    vorn::aFileSystem::aFSCore core;
    vorn::aResManager resources;
    qe::CLogicItemManager items;
};

std::vector<uint8_t> Written(qe::CRoomSoundFx& fx)
{
    return vorn::fuzz::WrittenTreeBytes([&fx](aSerializeUnit& unit) { fx.Serialize(unit, 0); });
}

void Exercise(qe::CRoomSoundFx& fx)
{
    fx.Update();
    fx.PauseGroup(true);
    fx.OnRoomExit();
    fx.OnRoomEntry();
    fx.PauseGroup(false);
    fx.Update();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& rig = Rig::Get();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadInputTree(data, size, (1u << 16), tree))
        return 0;

    qe::CRoomSoundFx fx;
    fx.SetItemManager(&rig.items);
    fx.PlayEx("drip", true, 0.5f, 0.0f);
    fx.AddControlledItemEffect("whirr", false, "box", "Move");
    try
    {
        fx.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        Exercise(fx);
        return 0;
    }
    for (const auto& entry : fx.GetControlledSounds())
        if (entry.second.item == nullptr)
            __builtin_trap();
    Exercise(fx);

    const std::vector<uint8_t> first = Written(fx);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(first.data(), first.size(), again))
        __builtin_trap();
    again.Rewind();
    qe::CRoomSoundFx back;
    back.SetItemManager(&rig.items);
    back.Serialize(again, 0);
    again.Finish();
    if (Written(back) != first)
        __builtin_trap();
    return 0;
}
