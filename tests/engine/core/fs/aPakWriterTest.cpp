/*
 * Builds a pak from a folder tree in the test directory, mounts it as a resource container under
 * an assign, and reads files and listings back through the file system. A second test checks the
 * writer's size limits. Each case of the first test runs twice, with the writer's constructor flag
 * false and then true.
 */
#include "engine/core/fs/aPakWriter.h"

#include "engine/core/fs/aFileSysZipPlugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

using Names = std::vector<std::wstring>;

// Returns true only so it can initialise a fixture member. Members are built in declaration order,
// so the zip plugin is registered before the log capture and the test file system exist.
bool RegisterZipPluginForPak()
{
    aFileSysZipPlugin::RegisterInFactory();
    return true;
}

class PakWriterTest : public testing::TestWithParam<bool>
{
protected:
    // Returns the file's bytes, or "<failed>" so that a read failure shows as a plain mismatch in
    // EXPECT_EQ. LoadFile hands over a new[] buffer, which is freed here.
    static std::string Load(const std::wstring& path)
    {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        if (!LoadFile(aPath(path), buffer, size))
            return "<failed>";
        const std::string bytes(reinterpret_cast<const char*>(buffer), size);
        delete[] buffer;
        return bytes;
    }

    const bool registered = RegisterZipPluginForPak();
    test::LogCapture log;
    test::TestFileSystem fs;
};

TEST_P(PakWriterTest, PackedFolderMountsWithTheSameFiles)
{
    const std::string big(200000, 'b');
    fs.dir.Write("Data/Game_Settings.ini", "[Game]\nA=1\n");
    fs.dir.Write("Data/Images/Hero.PNG", big);
    fs.dir.Write("Data/Images/Deep/Down/leaf.txt", "leaf");
    fs.dir.Write("Data/Sounds/a.ogg", "ogg");

    aPakWriter writer(GetParam());
    ASSERT_TRUE(writer.AddFolderTree(aPath(L"testdir:Data")));
    ASSERT_TRUE(writer.Save(aPath(L"testdir:Data.pak")));
    // The four folders are Images, Images/Deep, Images/Deep/Down and Sounds; the Data root itself
    // gets no entry.
    EXPECT_EQ(writer.GetEntryCount(), 8u) << "4 folders and 4 files";
    // The 200000 repeated bytes must come out under 20000.
    EXPECT_LT(writer.GetBytes().size(), big.size() / 10) << "file data is deflated";

    fs.core.SetAssign(L"gamedata", aPath(L"testdir:Mounted"));
    ASSERT_TRUE(AddContainer(L"gamedata:", aPath(L"testdir:Data.pak")));
    EXPECT_TRUE(log.Contains(L"Add resource container \"testdir:Data.pak\" - 8 files."));
    // Lookups use a different case from the written names, and the listings below come back in
    // lowercase.
    EXPECT_EQ(Load(L"gamedata:game_settings.ini"), "[Game]\nA=1\n");
    EXPECT_EQ(Load(L"gamedata:Images/Hero.png"), big);
    // Every folder came before its contents, so nothing was filed higher up.
    EXPECT_EQ(Load(L"gamedata:images/deep/down/leaf.txt"), "leaf");
    Names folders;
    ListFolders(aPath(L"gamedata:"), folders);
    EXPECT_EQ(folders, (Names{L"images", L"sounds"}));
    Names files;
    ListFiles(aPath(L"gamedata:images"), files, L"");
    EXPECT_EQ(files, Names{L"hero.png"});
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, PakWriterTest, testing::Bool());

TEST(PakWriter, RefusesWhatAZipWithoutZip64CannotHold)
{
    test::LogCapture log;
    aPakWriter writer;
    // 0x10000 characters is one more than a 16-bit name length can hold. An empty name is refused
    // as well.
    EXPECT_FALSE(writer.AddFile(std::string(0x10000, 'n'), "x", 1, false));
    EXPECT_FALSE(writer.AddFile("", "x", 1, false));
    // 65535 entries fill the 16-bit entry count, so the 65536th is refused and logged from
    // AddRecord. Once Finish has run, no more entries are taken.
    for (uint32_t i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(writer.AddFolder(std::to_string(i)));
    EXPECT_FALSE(writer.AddFolder("one too many"));
    EXPECT_TRUE(log.Contains(L"vorn::aFileSystem::aPakWriter::AddRecord(). "));
    EXPECT_TRUE(writer.Finish());
    EXPECT_FALSE(writer.AddFolder("after finishing"));
}

} // namespace
} // namespace vorn::aFileSystem
