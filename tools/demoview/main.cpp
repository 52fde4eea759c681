// vorn-demoview: starts the application shell on SDL, mounts the demo archive
// and draws a scene from it every frame until the window closes or Escape is
// pressed.
//
//   vorn-demoview [--data <folder>] [--room <name>] [--frames <n>] [--screenshot <folder>]
//
// --data: the folder holding gamedata.pak (default: "data" beside the program).
// --room: draws that room's items (its folder under "_Locations/"), which
// answer the mouse, instead of the demo scene.
// --frames: quits after n frames. --screenshot: writes the last frame there as a BMP.

#include "engine/core/CoreClasses.h"
#include "engine/core/IGameLoop.h"
#include "engine/core/ILog.h"
#include "engine/core/IPreferences.h"
#include "engine/core/WinApplication.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/GuiClasses.h"
#include "engine/media/MediaClasses.h"
#include "platform/fs/Files.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CQeCursor.h"
#include "tools/demoview/DemoRoom.h"
#include "tools/demoview/DemoScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace vorn
{
namespace
{

using aFileSystem::aPath;

// The machine's name for a path, for messages.
std::wstring PRealName(const aPath& path)
{
    // Resolves through the file system core when it exists, so that an assign such as "home:"
    // becomes a folder of the machine; with no core, the path's own text is shown.
    const aFileSystem::aFSCore* const core = aFileSystem::aFSCore::GetInstance();
    return core != nullptr ? aFileSystem::aFileSysWin32Plugin::ToRealName(core->ResolvePath(path, true))
                           : path.GetText(true);
}

constexpr uint16_t kWidth = demo::kScreenWidth;
constexpr uint16_t kHeight = demo::kScreenHeight;

struct Options
{
    std::wstring dataFolder; // empty: "home:data"
    long frames = -1;        // negative: until the window closes
    std::wstring shotFolder; // empty: no screenshot
    std::string room;        // empty: the demo scene
};

// Fixed answers for the shell: a window of the scene's size, never full screen, no splash or frame
// counter, language "en"; Load reads nothing and always succeeds.
class DemoPreferences : public IPreferences
{
public:
    void GetAppName(std::wstring& out) const override { out = L"Marrowfield Gate Demo"; }
    void GetCompanyName(std::wstring& out) const override { out = L"Marrowfield"; }
    std::pair<int32_t, int32_t> GetScreenSize() const override { return {kWidth, kHeight}; }
    void GetAppTitle(std::wstring& out) const override { out = L"Marrowfield Gate - demo viewer"; }
    bool GetFullScreen() const override { return false; }
    void SetFullScreen(bool) override {}
    const std::string& GetLanguage() const override { return m_language; }
    bool GetShowFPS() const override { return false; }
    bool GetSplashScrEnabled() const override { return false; }
    bool GetFastStart() const override { return true; }
    bool Load(const aPath&) override { return true; }

private:
    std::string m_language = "en";
};

class DemoGame : public IGameLoop
{
public:
    explicit DemoGame(const Options& options) : m_options(options) {}
    ~DemoGame() override
    {
        // Resources go before the device that holds their textures.
        m_scene = demo::Scene{};
        m_room.reset();
        m_input.reset();
        m_resources.reset();
        m_server.reset();
    }

    // The archive is mounted before the server is made, and the server exists before any resource
    // loads, since loaded resources hold textures on it. The input server is made only when all
    // three steps succeed.
    bool Start()
    {
        if (!PMountData() || !PMakeServer() || !(m_options.room.empty() ? PLoadScene() : PLoadRoom()))
            return false;
        m_input = std::make_unique<aInputServer>();
        return true;
    }

    // Returning false ends the loop. Escape ends it at once; otherwise it goes on while no frame
    // limit is set or fewer frames than the limit have been drawn, and m_frames counts only frames
    // that Render drew.
    bool Update(float seconds) override
    {
        m_input->Update();
        if (m_input->GetKeyState(platform::Key::Escape) == KEY_PRESSED)
            return false;
        if (m_room)
        {
            // The room takes the button as down while it is pressed or held, so a drag keeps it
            // down across frames.
            const aKeyState left = m_input->GetMouseButtonState(0);
            m_room->OnMouse(m_input->GetMousePos(), left == KEY_PRESSED || left == KEY_HELD);
            m_room->Update(seconds);
        }
        else
            m_scene.Update(seconds);
        return m_options.frames < 0 || m_frames < m_options.frames;
    }

    bool Render() override
    {
        if (!m_server->beginScene())
            return true; // nothing to draw into now; the next frame tries again
        if (m_room)
            m_room->Draw();
        else
            m_scene.Draw();
        m_server->endScene();
        // Counted only after a finished scene, so a frame skipped above does not count toward
        // --frames.
        ++m_frames;
        // PParseOptions lets a screenshot folder through only with a positive --frames, so this
        // matches once, on the frame after which Update ends the loop.
        if (!m_options.shotFolder.empty() && m_frames == m_options.frames)
            m_server->SaveScreenshot(aPath(m_options.shotFolder));
        return true;
    }

private:
    bool PMountData()
    {
        aFileSystem::aFSCore* const core = aFileSystem::aFSCore::GetInstance();
        // With no --data, "home:data" is first turned into a real folder, so that the assign below
        // names a folder of the machine.
        const aPath folder(m_options.dataFolder.empty() ? PRealName(aPath(L"home:data"))
                                                        : m_options.dataFolder);
        const aPath archive(folder.Combine(L"gamedata.pak"));
        if (!aFileSystem::FileExists(archive))
        {
            LogLineW(L"vorn-demoview: no demo archive at " + PRealName(archive));
            return false;
        }
        // "gamedata" is pointed at the folder before the archive in it is mounted as the container
        // "gamedata:", from which the scene and the rooms queue their resources.
        core->SetAssign(L"gamedata", folder);
        if (!aFileSystem::AddContainer(L"gamedata:", archive))
        {
            LogLineW(L"vorn-demoview: the demo archive does not mount: " + PRealName(archive));
            return false;
        }
        return true;
    }

    bool PMakeServer()
    {
        try
        {
            // A failure to make the server arrives as a thrown int32_t code, which is logged and
            // turns into a false Start.
            m_server = std::make_unique<aGraphServer>(kWidth, kHeight, false, false, true, true, true);
        }
        catch (int32_t code)
        {
            LogLine("vorn-demoview: no graphics server: " + std::to_string(code));
            return false;
        }
        // Opaque black.
        m_server->SetClearColor(0xFF000000);
        return true;
    }

    bool PLoadScene()
    {
        m_resources = std::make_unique<aResManager>();
        m_resources->EnableLoadOnMultiThreads(true);
        // A failed queue is only logged: the scene can still start without some items, and Take
        // decides below whether enough loaded.
        if (!demo::QueueScene(*m_resources))
            LogLine("vorn-demoview: some demo resources were not queued");
        // Every queued task is loaded before this returns, so Take and Make find the resources
        // ready.
        m_resources->LoadTasks(LOAD_MODE_AT_ONCE);
        if (!m_scene.Take(*m_resources))
        {
            LogLine("vorn-demoview: the demo scene did not load");
            return false;
        }
        return true;
    }

    bool PLoadRoom()
    {
        m_resources = std::make_unique<aResManager>();
        m_resources->EnableLoadOnMultiThreads(true);
        m_room = std::make_unique<demo::RoomView>();
        // Queue fails when the room is not in the demo data; nothing is loaded then.
        if (!m_room->Queue(*m_resources, m_options.room))
        {
            LogLine("vorn-demoview: no room " + m_options.room + " in the demo data");
            return false;
        }
        m_resources->LoadTasks(LOAD_MODE_AT_ONCE);
        // Make runs after loading, so the room builds its items from loaded resources.
        m_room->Make();
        return true;
    }

    Options m_options;
    long m_frames = 0;
    std::unique_ptr<aGraphServer> m_server;
    std::unique_ptr<aResManager> m_resources;
    std::unique_ptr<aInputServer> m_input;
    demo::Scene m_scene;
    std::unique_ptr<demo::RoomView> m_room;
    // Items under the mouse set their cursors through it.
    qe::CQeCursor m_cursor;
};

// Folders on the command line are taken from the current folder.
std::wstring PAbsolute(const char* folder)
{
    // If the folder cannot be made absolute, the argument is kept as it was typed.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(folder, ec);
    return platform::FromNativeName(ec ? std::string(folder) : path.string());
}

bool PParseOptions(int argc, char** argv, Options& out)
{
    // Each option takes the next argument as its value; an unknown argument, or an option at the
    // end with no value, makes the whole line wrong. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue)
        {
            out.dataFolder = PAbsolute(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue)
        {
            out.shotFolder = PAbsolute(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--room") == 0 && hasValue)
        {
            out.room = argv[++i];
        }
        else if (std::strcmp(argv[i], "--frames") == 0 && hasValue)
        {
            char* end = nullptr;
            // The whole argument must be a number from 1 to 1000000: "12x", "0", "-3" and an empty
            // argument are all refused.
            out.frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || out.frames <= 0 || out.frames > 1000000)
                return false;
        }
        else
        {
            return false;
        }
    }
    // A screenshot is taken on the last of a set number of frames, so --screenshot without
    // --frames is refused.
    return out.shotFolder.empty() || out.frames > 0;
}

} // namespace
} // namespace vorn

int main(int argc, char** argv)
{
    using namespace vorn;
    Options options;
    if (!PParseOptions(argc, argv, options))
    {
        // Wrong use exits with 2, a failed start with 1.
        std::fprintf(stderr, "usage: vorn-demoview [--data <folder>] [--room <name>] [--frames <n>]\n"
                             "                     [--screenshot <folder>]\n"
                             "       (--screenshot needs --frames)\n");
        return 2;
    }

    std::unique_ptr<aFileSystem::aFSCore> core;
    std::unique_ptr<DemoPreferences> preferences;
    std::unique_ptr<DemoGame> game;
    bool running = false;
    GameStages stages;
    // The shell runs these stages inside ApplicationMain: create, then init, and destroy at the
    // end.
    stages.create = [&]
    {
        // Each layer's classes, once, lowest layer first.
        RegisterCoreClasses();
        RegisterGraphicsClasses();
        RegisterMediaClasses();
        RegisterGuiClasses();
        qe::RegisterQuestClasses();
        // The core is made after the classes are registered and before the game, whose Start
        // mounts the archive through it.
        core = std::make_unique<aFileSystem::aFSCore>();
        core->RegisterPlugins();
        preferences = std::make_unique<DemoPreferences>();
        game = std::make_unique<DemoGame>(options);
        return true;
    };
    stages.init = [&]
    {
        // running records whether Start succeeded; a false init lets the shell stop before any
        // frame.
        running = game->Start();
        return running;
    };
    // Resetting the game runs its destructor, which frees the scene, room and resources before the
    // graphics server.
    stages.destroy = [&] { game.reset(); };

    const int result = ApplicationMain(stages, nullptr, "", SHOW_NORMAL);
    // Resolved here, while the core still exists, because without it PRealName gives only the bare
    // text.
    const std::string log = platform::ToNativeName(PRealName(aPath(L"userappdata:vorn.log")));
    // The preferences and the core outlive the shell's run and are freed only after it returns.
    preferences.reset();
    core.reset();
    if (!running)
    {
        std::fprintf(stderr, "vorn-demoview: the demo did not start (is another copy running?); see %s\n",
                     log.c_str());
        return 1;
    }
    // The run ends with 1 when the demo itself stopped it (Escape, --frames):
    // both are a clean end, as is a closed window.
    return result == 0 || result == 1 ? 0 : 1;
}
