#include "quest/script/CProfileManager.h"

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "quest/script/PlayerNames.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/MemoryTotal.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace qe::test
{

namespace fs = std::filesystem;
using vorn::aFileSystem::aPath;

namespace
{

class ProfileTest : public ScriptTest
{
protected:
    ProfileTest()
    {
        fs::create_directories(Root());
        manager.RegisterProfileProperty("Volume", "50", 1);
        manager.RegisterProfileProperty("Difficulty", "normal", 0);
        manager.RegisterProfileProperty("Scale", "1", 0);
    }

    // The game hands Init a real folder, where ".." is not refused by an assign.
    fs::path Root() const { return files.dir.Path() / "user" / "Profiles"; }
    aPath Folder() const { return aPath(Root().wstring()); }
    void Init() { manager.Init(Folder()); }
    bool Exists(const fs::path& relative) const { return fs::exists(Root() / relative); }
    fs::path ProfileFile(const std::string& name) const
    {
        return Root() / fs::u8path(name) / fs::u8path(name + ".profile");
    }
    std::vector<std::string> List() const
    {
        std::vector<std::string> out;
        manager.GetProfileList(out);
        std::sort(out.begin(), out.end());
        return out;
    }

    vorn::test::TestFileSystem files;
    CProfileManager manager;
};

} // namespace

TEST_F(ProfileTest, InitStates)
{
    EXPECT_EQ(manager.GetState(), PMS_NotInitialised);
    Init();
    EXPECT_EQ(manager.GetState(), PMS_NoProfiles);
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Player");
    EXPECT_FALSE(manager.IsProfileSelected());
    manager.SaveCurrentProfile();
    EXPECT_FALSE(Exists("Player"));

    ASSERT_TRUE(manager.CreateProfile("Ann", false));
    Init();
    EXPECT_EQ(manager.GetState(), PMS_NoneChosen);

    files.dir.Write("user/Profiles/current_profile.txt", "Ann\r\n");
    Init();
    EXPECT_EQ(manager.GetState(), PMS_LastLoaded);
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_TRUE(manager.IsProfileSelected());

    struct Case
    {
        const char* text;
        ProfileManagerState state;
    } const cases[] = {
        {"Bob\r\n", PMS_LastFailed},
        {"..\r\n", PMS_LastFailed},
        {"../Profiles/Ann\r\n", PMS_LastFailed},
        {"", PMS_NoneChosen},
    };
    for (const Case& c : cases)
    {
        files.dir.Write("user/Profiles/current_profile.txt", c.text);
        Init();
        EXPECT_EQ(manager.GetState(), c.state) << c.text;
        EXPECT_FALSE(manager.IsProfileSelected()) << c.text;
        EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Player") << c.text;
    }
    EXPECT_TRUE(log.Has("qe::CUserProfile::Load(). Bad profile name \"..\"!"));
}

TEST_F(ProfileTest, CreateCopiesOnlyRegisteredCopyValues)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    CUserProfile& ann = manager.GetCurrentProfile();
    EXPECT_EQ(ann.GetName(), "Ann");
    EXPECT_TRUE(ann.SetProperty("Volume", "80"));
    EXPECT_TRUE(ann.SetProperty("Difficulty", "hard"));
    EXPECT_FALSE(ann.SetProperty("Unknown", "1"));
    EXPECT_TRUE(log.Has("qe::CUserProfile::SetProperty(). Property \"Unknown\" not registered!"));
    manager.SaveCurrentProfile();
    EXPECT_FALSE(ann.IsChanged());
    EXPECT_TRUE(ann.SetProperty("Volume", "80"));
    EXPECT_FALSE(ann.IsChanged()) << "the same value is no change";

    EXPECT_FALSE(manager.CreateProfile("Ann", false));
    ASSERT_TRUE(manager.CreateProfile("Bob", true));
    CUserProfile& bob = manager.GetCurrentProfile();
    EXPECT_EQ(bob.GetValues(), (CUserProfile::ValueMap{{"Volume", "80"}}));
    EXPECT_EQ(bob.GetProperty("Difficulty"), "normal");
    EXPECT_EQ(bob.GetProperty("Nothing"), "");
    EXPECT_TRUE(log.Has("qe::CUserProfile::GetProperty(). Property \"Nothing\" not exists!"));
    EXPECT_EQ(files.dir.Read("user/Profiles/current_profile.txt"), "Bob\r\n");

    // Selecting the current profile again neither reloads nor rewrites the last-profile file.
    fs::remove(Root() / "current_profile.txt");
    EXPECT_TRUE(manager.SelectProfile("Bob", true));
    EXPECT_FALSE(Exists("current_profile.txt"));

    ASSERT_TRUE(manager.SelectProfile("Ann", false));
    EXPECT_EQ(manager.GetCurrentProfile().GetProperty("Difficulty"), "hard");
    EXPECT_TRUE(manager.GetCurrentProfile().IsChanged()) << "a loaded profile counts as changed";
    EXPECT_TRUE(manager.ProfileExists("Bob"));
    EXPECT_FALSE(manager.ProfileExists("Carl"));

    // A folder without a profile file cannot be selected.
    fs::create_directories(Root() / "Empty");
    EXPECT_FALSE(manager.SelectProfile("Empty", true));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
}

// Only what can be chosen is listed: a folder renamed by hand (its file keeps
// the old name) or left without its file is named in the log once, not listed.
TEST_F(ProfileTest, AFolderWhoseProfileFileIsMissingIsNotListed)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", false));
    ASSERT_TRUE(manager.CreateProfile("Bob", false));
    fs::rename(Root() / "Bob", Root() / "Robert");
    fs::create_directories(Root() / "Empty");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(List(), std::vector<std::string>{"Ann"});
    const std::vector<std::string> lines = log.Lines();
    for (const char* folder : {"Robert", "Empty"})
    {
        const std::string line = "qe::CProfileManager::GetProfileList(). The folder \"" +
                                 (Root() / folder).string() + "\" holds no profile file \"" + folder + ".profile\"";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&line](const std::string& l) { return l.find(line) != std::string::npos; }),
                  1)
            << line;
    }
    // Its file named as the folder, the profile is listed and chosen again.
    fs::rename(Root() / "Robert" / "Bob.profile", Root() / "Robert" / "Robert.profile");
    EXPECT_EQ(List(), (std::vector<std::string>{"Ann", "Robert"}));
    EXPECT_TRUE(manager.SelectProfile("Robert", false));
}

TEST_F(ProfileTest, DeleteLeavesNeighboursAndForgetsTheCurrentProfile)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", false));
    ASSERT_TRUE(manager.CreateProfile("Bob", true));
    EXPECT_TRUE(manager.DeleteProfile("Ann"));
    EXPECT_FALSE(Exists("Ann"));
    EXPECT_TRUE(Exists("Bob"));
    EXPECT_TRUE(Exists("current_profile.txt"));

    EXPECT_TRUE(manager.DeleteProfile("Bob"));
    EXPECT_FALSE(Exists("Bob"));
    EXPECT_FALSE(Exists("current_profile.txt"));
    EXPECT_FALSE(manager.IsProfileSelected());
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Player");
    EXPECT_FALSE(manager.DeleteProfile("Nobody"));
}

TEST_F(ProfileTest, DeletingTheCurrentProfileByItsFoldersLetterCaseForgetsIt)
{
    // The last-profile file names the folder in another case: the folder is found all the same.
    Init();
    ASSERT_TRUE(manager.CreateProfile("Anna", false));
    files.dir.Write("user/Profiles/current_profile.txt", "anna\r\n");
    Init();
    ASSERT_EQ(manager.GetState(), PMS_LastLoaded);
    ASSERT_EQ(List(), std::vector<std::string>{"Anna"});

    // The list's name deletes it: the deleted profile is no longer current, so
    // the exit save cannot bring its folder back.
    EXPECT_TRUE(manager.DeleteProfile("Anna"));
    EXPECT_FALSE(manager.IsProfileSelected());
    EXPECT_FALSE(Exists("current_profile.txt"));
    manager.GetCurrentProfile().SetProperty("Volume", "70");
    manager.SaveCurrentProfile();
    EXPECT_EQ(List(), std::vector<std::string>{});
}

TEST_F(ProfileTest, FoldersNoProfileNameCanHaveAreNotListed)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", false));
    fs::create_directories(Root() / "..x");
    fs::create_directories(Root() / ".bo");
    fs::copy_file(ProfileFile("Ann"), ProfileFile(".bo"));
    EXPECT_EQ(List(), (std::vector<std::string>{".bo", "Ann"}));
}

TEST_F(ProfileTest, UnsafeNamesAreRefusedEverywhere)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    files.dir.Write("user/keep.txt", "x");
    const std::string names[] = {"", ".", "..", "a/b", "a\\b", "c:x", "a\tb", "a\x7f", "..a", "\xC3", "\xFF\xFE",
                                 "\xC0\xAF", std::string("a\0b", 3)};
    for (const std::string& name : names)
    {
        EXPECT_FALSE(IsSafePlayerName(name)) << name;
        EXPECT_FALSE(manager.CreateProfile(name, true)) << name;
        EXPECT_FALSE(manager.SelectProfile(name, true)) << name;
        EXPECT_FALSE(manager.DeleteProfile(name)) << name;
        EXPECT_FALSE(manager.ProfileExists(name)) << name;
    }
    EXPECT_TRUE(log.Has("qe::CProfileManager::DeleteProfile(). Bad profile name \"..\"!"));
    EXPECT_TRUE(fs::exists(files.dir.Path() / "user" / "keep.txt"));
    EXPECT_TRUE(Exists("Ann"));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_EQ(files.dir.Read("user/Profiles/current_profile.txt"), "Ann\r\n");
}

TEST_F(ProfileTest, NewNamesTheFolderCannotHoldAreRefusedWithTheReason)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    struct Case
    {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {".anna", "hidden"},
        {"Current_Profile.txt", "reserved"},
        {"current_profile.txt.TMP~", "reserved"},
        {std::string(241, 'n'), "too long"},
        // Bytes count, not letters: 121 two-byte letters.
        {[] {
             std::string name;
             for (int i = 0; i < 121; ++i)
                 name += "\xC3\xA4";
             return name;
         }(),
         "too long"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(manager.CreateProfile(c.name, true)) << c.name;
        EXPECT_TRUE(log.Has("qe::CProfileManager::CreateProfile(). Bad profile name \"" + c.name + "\" (" +
                            c.reason + ")!"))
            << c.name;
        EXPECT_FALSE(Exists(fs::u8path(c.name))) << c.name;
    }
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_TRUE(manager.CreateProfile(std::string(240, 'n'), false)) << "the longest that fits";
}

TEST_F(ProfileTest, NonAsciiNamesRoundTrip)
{
    Init();
    for (const std::string name : {"\xC3\x9Cn\xC3\xAF" "code", "Player 2", "\xE6\x97\xA5\xE6\x9C\xAC"})
    {
        EXPECT_TRUE(IsSafePlayerName(name)) << name;
        ASSERT_TRUE(manager.CreateProfile(name, true)) << name;
        EXPECT_TRUE(fs::exists(ProfileFile(name))) << name;
        const std::vector<std::string> listed = List();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
        EXPECT_EQ(files.dir.Read("user/Profiles/current_profile.txt"), name + "\r\n");
        Init();
        EXPECT_EQ(manager.GetState(), PMS_LastLoaded) << name;
        EXPECT_EQ(manager.GetCurrentProfile().GetName(), name);
        EXPECT_TRUE(manager.DeleteProfile(name)) << name;
        EXPECT_FALSE(fs::exists(ProfileFile(name).parent_path())) << name;
    }
}

TEST_F(ProfileTest, FailedSaveKeepsTheOldFileAndTheChange)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    CUserProfile& ann = manager.GetCurrentProfile();
    ASSERT_TRUE(ann.SetProperty("Volume", "10"));
    ASSERT_TRUE(ann.Save());
    const std::string before = files.dir.Read("user/Profiles/Ann/Ann.profile");

    // The temporary file's name is taken by a folder: the write fails.
    fs::create_directories(Root() / "Ann" / "Ann.profile.tmp~");
    ASSERT_TRUE(ann.SetProperty("Volume", "20"));
    EXPECT_FALSE(ann.Save());
    EXPECT_TRUE(ann.IsChanged());
    // A failed save is a line the log's bounds never leave out.
    EXPECT_TRUE(log.HasKept("qe::CUserProfile::Save(). Error save profile \"Ann\", "));
    EXPECT_EQ(files.dir.Read("user/Profiles/Ann/Ann.profile"), before);

    fs::remove(Root() / "Ann" / "Ann.profile.tmp~");
    manager.SaveCurrentProfile();
    EXPECT_FALSE(ann.IsChanged());
    CUserProfile reread;
    ASSERT_TRUE(reread.Load("Ann"));
    EXPECT_EQ(reread.GetProperty("Volume"), "20");
}

// What scripts set in a profile is bounded, as their stores are, so that the
// profile can always be written: in the game a room hook set ten values of
// 12 MiB each, and the close could not write the profile.
TEST_F(ProfileTest, WhatScriptsSetAlwaysFitsTheProfilesCap)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    CUserProfile& ann = manager.GetCurrentProfile();
    const std::string big(24u << 20, 'x');
    for (const char* name : {"Volume", "Difficulty", "Scale"})
        EXPECT_FALSE(ann.SetProperty(name, big)) << name;
    EXPECT_TRUE(log.Has("qe::CUserProfile::SetProperty(). Property \"Volume\" not set: "));
    // Up to the bound values are taken, and changed in place past it.
    const std::string part((CUserProfile::kMaxSetBytes >> 1) - 1024, 'y');
    EXPECT_TRUE(ann.SetProperty("Volume", part));
    EXPECT_FALSE(ann.SetProperty("Difficulty", part + part));
    EXPECT_TRUE(ann.SetProperty("Volume", "20"));
    EXPECT_TRUE(ann.SetProperty("Difficulty", part));
    EXPECT_TRUE(ann.Save());
    CUserProfile reread;
    ASSERT_TRUE(reread.Load("Ann"));
    EXPECT_EQ(reread.GetProperty("Difficulty"), part);
    // The profile's own file, named for a refusal, is the player's: never refused as outside the game's data.
    EXPECT_FALSE(log.Has("Outside the game's data"));
}

// What a profile's values held goes back to the memory account with them: a
// deleted current player, or a profile set back to its defaults, holds nothing.
TEST_F(ProfileTest, AProfileSetBackHoldsNoMemoryForItsOldValues)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    ASSERT_TRUE(manager.GetCurrentProfile().SetProperty("Volume", std::string(1u << 20, 'v')));
    EXPECT_GE(vorn::aMemoryAccount::GetUsed(), before + (1u << 20));
    ASSERT_TRUE(manager.DeleteProfile("Ann"));
    EXPECT_TRUE(manager.GetCurrentProfile().GetValues().empty());
    EXPECT_LT(vorn::aMemoryAccount::GetUsed(), before + 4096);
}

// A switch writes what the outgoing player changed; a write that fails leaves
// the file as it was and the switch still happens.
TEST_F(ProfileTest, ASwitchWritesTheOutgoingPlayersChanges)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Bob", false));
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    ASSERT_TRUE(manager.GetCurrentProfile().SetProperty("Volume", "20"));
    ASSERT_TRUE(manager.SelectProfile("Bob", true));
    CUserProfile reread;
    ASSERT_TRUE(reread.Load("Ann"));
    EXPECT_EQ(reread.GetProperty("Volume"), "20") << "written at the switch";

    ASSERT_TRUE(manager.GetCurrentProfile().SetProperty("Volume", "30"));
    const std::string before = files.dir.Read("user/Profiles/Bob/Bob.profile");
    fs::create_directories(Root() / "Bob" / "Bob.profile.tmp~");
    EXPECT_TRUE(manager.SelectProfile("Ann", true));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_EQ(files.dir.Read("user/Profiles/Bob/Bob.profile"), before);
    EXPECT_TRUE(log.HasKept("qe::CProfileManager::SelectProfile(). Profile \"Bob\" not saved before the switch: "
                            "its file keeps its last saved settings!"));
    // A refused switch (no such profile) writes nothing and keeps the player.
    ASSERT_TRUE(manager.GetCurrentProfile().SetProperty("Volume", "40"));
    EXPECT_FALSE(manager.SelectProfile("Nobody", true));
    EXPECT_TRUE(manager.GetCurrentProfile().IsChanged());
    ASSERT_TRUE(reread.Load("Ann"));
    EXPECT_EQ(reread.GetProperty("Volume"), "20");
}

// The current player picked again under the list's spelling (the last-profile
// file named the folder in another case) is the same player: nothing changed
// since the last write is lost to the copy on disk.
TEST_F(ProfileTest, PickingTheCurrentPlayerInAnotherCaseKeepsItsChanges)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Anna", false));
    files.dir.Write("user/Profiles/current_profile.txt", "anna\r\n");
    Init();
    ASSERT_EQ(manager.GetState(), PMS_LastLoaded);
    ASSERT_TRUE(manager.GetCurrentProfile().SetProperty("Volume", "70"));
    EXPECT_TRUE(manager.SelectProfile("Anna", true));
    EXPECT_EQ(manager.GetCurrentProfile().GetProperty("Volume"), "70");
    ASSERT_TRUE(manager.SaveCurrentProfile());
    CUserProfile reread;
    ASSERT_TRUE(reread.Load("Anna"));
    EXPECT_EQ(reread.GetProperty("Volume"), "70");
}

TEST_F(ProfileTest, AChoiceThatCannotBeRememberedHoldsForThisRun)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Bob", false));
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    // The last-profile file can no longer be replaced (a folder takes its
    // temporary name): as in a read-only folder, even for root.
    fs::create_directories(Root() / "current_profile.txt.tmp~");
    EXPECT_TRUE(manager.SelectProfile("Bob", true));
    EXPECT_TRUE(log.Has("qe::CProfileManager::SelectProfile(). Profile \"Bob\" not remembered, chosen for this "
                        "run only!"));
    EXPECT_TRUE(manager.IsProfileSelected());
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Bob");
    // The older choice is not taken silently at the next start: it asks.
    EXPECT_FALSE(Exists("current_profile.txt"));
    Init();
    EXPECT_FALSE(manager.IsProfileSelected());
    EXPECT_TRUE(manager.SelectProfile("Ann", true));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_FALSE(Exists("current_profile.txt"));
}

// A damaged file is the player's settings lost, not the player: it is kept
// aside, the profile starts again from its defaults, and the player is told once.
TEST_F(ProfileTest, ADamagedFileIsKeptAsideAndTheProfileStartsAgainFromItsDefaults)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Bob", false));
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    std::string bytes = files.dir.Read("user/Profiles/Bob/Bob.profile");
    bytes[0] ^= 0x55;
    files.dir.Write("user/Profiles/Bob/Bob.profile", bytes);

    CUserProfile damaged;
    EXPECT_FALSE(damaged.Load("Bob"));
    EXPECT_TRUE(damaged.WasDamaged());
    EXPECT_TRUE(damaged.GetValues().empty());
    EXPECT_EQ(damaged.GetName(), "Bob");

    EXPECT_TRUE(manager.SelectProfile("Bob", true));
    EXPECT_TRUE(log.Has("qe::CUserProfile::Load(). Error load profile \"Bob\", "));
    EXPECT_TRUE(log.Has("The damaged profile file is kept as "));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Bob");
    EXPECT_TRUE(manager.GetCurrentProfile().GetValues().empty());
    EXPECT_EQ(files.dir.Read("user/Profiles/Bob/Bob.profile.bad"), bytes);
    EXPECT_EQ(files.dir.Read("user/Profiles/current_profile.txt"), "Bob\r\n");
    EXPECT_TRUE(manager.TakeSettingsResetNotice());
    EXPECT_FALSE(manager.TakeSettingsResetNotice()) << "told once";
    // The fresh profile is written at the next save, beside the kept file.
    EXPECT_TRUE(manager.SaveCurrentProfile());
    CUserProfile again;
    EXPECT_TRUE(again.Load("Bob"));
}

// A damaged or empty profile file (what a cut write leaves) never strands the
// save beside it: the profile is chosen at the next start, or made again.
TEST_F(ProfileTest, ADamagedProfileFileStillLeadsToTheSaveBesideIt)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Bob", true));
    files.dir.Write("user/Profiles/Bob/Bob_main.save", "the player's game");
    for (const char* const damage : {"damaged", ""})
    {
        SCOPED_TRACE(std::string("profile file: \"") + damage + "\"");
        files.dir.Write("user/Profiles/Bob/Bob.profile", damage);
        // The next start.
        Init();
        EXPECT_EQ(manager.GetState(), PMS_LastLoaded) << "the last player is not let in";
        EXPECT_TRUE(manager.SelectProfile("Bob", true) || manager.CreateProfile("Bob", true))
            << "neither chosen nor made again";
        EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Bob");
        EXPECT_EQ(files.dir.Read("user/Profiles/Bob/Bob_main.save"), "the player's game");
    }
}

// Only a file read and found damaged is kept aside: one in a folder's place is
// never moved, and a name typed in another case finds the player's own file.
TEST_F(ProfileTest, OnlyADamagedFileIsKeptAsideWhateverTheNamesCase)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Bob", false));
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    fs::remove(Root() / "Bob/Bob.profile");
    fs::create_directories(Root() / "Bob/Bob.profile/inside");
    EXPECT_FALSE(manager.SelectProfile("Bob", true));
    EXPECT_TRUE(fs::is_directory(Root() / "Bob/Bob.profile/inside"));
    EXPECT_FALSE(Exists("Bob/Bob.profile.bad"));
    EXPECT_EQ(manager.GetCurrentProfile().GetName(), "Ann");
    EXPECT_FALSE(manager.TakeSettingsResetNotice());

    fs::remove_all(Root() / "Bob/Bob.profile");
    files.dir.Write("user/Profiles/Bob/Bob.profile", "damaged");
    EXPECT_TRUE(manager.SelectProfile("bob", true));
    EXPECT_EQ(files.dir.Read("user/Profiles/Bob/Bob.profile.bad"), "damaged");
    EXPECT_FALSE(Exists("Bob/Bob.profile"));
    EXPECT_TRUE(manager.TakeSettingsResetNotice());
    EXPECT_TRUE(manager.SaveCurrentProfile());
    CUserProfile again;
    EXPECT_TRUE(again.Load("Bob"));
}

// A small file of many short entries is a large map: the entries count against
// the memory account as they are read, and a profile past it is not loaded.
TEST_F(ProfileTest, AProfileOfManyEntriesIsReadWithinTheMemoryAccount)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Big", false));
    {
        std::map<std::string, std::string> values;
        for (int i = 0; i < 50000; ++i)
            values["k" + std::to_string(i)] = "";
        vorn::aSerialize::aSerializeFile archive;
        archive.OpenForWrite(ProfileFile("Big").wstring());
        vorn::aSerialize::SerializeStringMap(archive, values, vorn::aSerialize::StringMapReplace);
        archive.Close();
    }
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    {
        vorn::test::MemoryTotal total(uint64_t{4} << 20);
        CUserProfile big;
        EXPECT_FALSE(big.Load("Big"));
        EXPECT_TRUE(big.GetValues().empty());
        EXPECT_TRUE(log.Has("Big.profile\": a map of texts of "));
        EXPECT_TRUE(log.Has("qe::CUserProfile::Load(). Error load profile \"Big\", "));
        EXPECT_LE(total.PeakGrowth(), uint64_t{4} << 20);
        // Not read is not missing: a new profile of its name would replace the player's file.
        const std::string kept = files.dir.Read("user/Profiles/Big/Big.profile");
        EXPECT_FALSE(manager.CreateProfile("Big", true));
        EXPECT_FALSE(manager.CreateProfile("big", true));
        EXPECT_FALSE(manager.SelectProfile("Big", true)) << "no memory is not damage";
        EXPECT_TRUE(files.dir.Read("user/Profiles/Big/Big.profile") == kept);
        EXPECT_FALSE(manager.IsProfileSelected());
    }
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before);
    CUserProfile big;
    ASSERT_TRUE(big.Load("Big"));
    EXPECT_EQ(big.GetValues().size(), 50000u);
    EXPECT_GT(vorn::aMemoryAccount::GetUsed(), before + 50000 * vorn::aSerialize::kMapEntryMemoryBytes);
}

TEST_F(ProfileTest, ProfileFileBytes)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("P", true));
    CUserProfile& profile = manager.GetCurrentProfile();
    ASSERT_TRUE(profile.SetProperty("Volume", "7"));
    ASSERT_TRUE(profile.SetProperty("Difficulty", "hard"));
    ASSERT_TRUE(profile.Save());
    const std::string bytes = files.dir.Read("user/Profiles/P/P.profile");
    // Keep flag 0; the data's size field (36 bytes); the entry count 2; per entry in key order the name
    // and the value as size field and bytes; no unnamed and no named children; the CRC-32.
    const unsigned char expected[] = {
        0x00, 0xa0, 0x12, 0x24, 0xc0, 0x10, 0x02, 0x40, 0x10, 0x0a, 'D', 'i', 'f', 'f', 'i', 'c',
        'u',  'l',  't',  'y',  0xa0, 0x10, 0x04, 'h',  'a',  'r',  'd', 0x80, 0x10, 0x06, 'V', 'o',
        'l',  'u',  'm',  'e',  0xf0, 0x10, 0x01, '7',  0xf0, 0x00, 0xf0, 0x00, 0x56, 0x83, 0x34, 0x01};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    // Unset properties stay out of the file.
    EXPECT_EQ(bytes.find("Scale"), std::string::npos);
}

TEST_F(ProfileTest, ScriptMethods)
{
    Init();
    ASSERT_TRUE(manager.CreateProfile("Ann", true));
    script.SetGlobalWrapped(&manager.GetCurrentProfile(), "profile");
    const LuaCase cases[] = {
        {"return profile:GetName()", "Ann"},
        {"return profile:GetProperty('Volume')", "50"},
        {"return profile:SetProperty('Volume', '12abc'), profile:GetPropertyInt('Volume')", "true,12"},
        {"profile:SetProperty('Difficulty', 'abc'); return profile:GetPropertyInt('Difficulty')", "0"},
        {"return profile:SetPropertyInt('Volume', -2.7), profile:GetProperty('Volume')", "1,-2"},
        {"return profile:SetPropertyInt('Volume', 1e12), profile:GetProperty('Volume')", "1,2147483647"},
        {"return profile:SetPropertyInt('Nope', 1)", "0"},
        {"return profile:SetPropertyFloat('Scale', 1.5), profile:GetProperty('Scale')", "1,1.5"},
        {"return profile:GetPropertyFloat('Scale')", "1.5"},
        {"return profile:SetPropertyFloat('Nope', 1)", "0"},
        {"return profile:SetPropertyBool('Volume', true), profile:GetPropertyBool('Volume')", "true,true"},
        {"return profile:SetPropertyBool('Volume', 1)", "error: bad argument"},
        {"return profile:SetPropertyInt('Volume', '3')", "error: bad argument"},
        {"return profile:GetProperty(5)", "error: bad argument"},
    };
    ExpectCases(cases);
}

} // namespace qe::test

namespace qe::test
{

// A name the game takes is the one it chooses again at the next start, or
// it is refused as it is typed: one that began with the letter an editor puts
// at the head of a text file (U+FEFF) was read back without it, and the next
// start chose no profile.
TEST_F(ProfileTest, EveryNameTakenIsChosenAgainAtTheNextStart)
{
    const std::string names[] = {"\xEF\xBB\xBF" "Ann", "\xF0\x9F\x98\x80 Ann", " Ann ", "Ann\xC2\x85" "B",
                                 "\xE2\x80\xA8" "Ann"};
    for (const std::string& name : names)
    {
        Init();
        // Refused, the player is told (the dialog's message) and nothing is made.
        if (!manager.CreateProfile(name, true))
        {
            EXPECT_FALSE(Exists(fs::u8path(name))) << name;
            continue;
        }
        Init();
        EXPECT_EQ(manager.GetState(), PMS_LastLoaded) << name;
        EXPECT_EQ(manager.GetCurrentProfile().GetName(), name);
        EXPECT_TRUE(manager.DeleteProfile(name)) << name;
    }
}

} // namespace qe::test
