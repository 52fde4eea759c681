#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/resources/aResource.h"

#include <deque>
#include <string>
#include <vector>

namespace vorn
{

// A SubRip file (".srt") as timed entries of text lines, following a playing
// time to know which entry shows. A line "#id" stands for the text of the
// string resource id ("group:id" picks the group). Videos take a copy of the
// resource that goes with them and advance it with their clock.
class Subtitles : public aResource
{
    VORN_FACTORY_CLASS(Subtitles, aResource, "Subtitles")

public:
    struct Entry
    {
        float start = 0.0f; // seconds
        float end = 0.0f;
        std::vector<std::wstring> lines;
    };

    Subtitles() = default;
    // A copy the memory account has no room for is made empty, as subtitles
    // past the account are read, with a line naming the file.
    Subtitles(const Subtitles& other);
    Subtitles& operator=(const Subtitles& other);
    ~Subtitles() override = default;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // False only when the file cannot be read.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Replaces the entries with those of the file's lines, as Load reads them.
    // False, with no entry and a log line naming file, when they would pass
    // the memory account.
    bool ReadLines(const std::deque<std::wstring>& lines, const std::wstring& file = std::wstring());

    // Moves the time by a signed step and the current entry with it.
    void Update(float step);
    // No entries, time and index 0.
    void Clear();
    // Back to the start (time and index 0), keeping the entries.
    void Restart();

    // The lines of the entry showing now; null when none shows.
    const std::vector<std::wstring>* GetCurrentLines() const;

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    float GetTime() const { return m_time; }
    // From 0 to the entry count (past the last entry).
    int GetIndex() const { return m_index; }

    // A timing line "h:m:s,ms --> h:m:s,ms" (blanks allowed before each number
    // and around the arrow, text after it ignored) in seconds.
    static bool ParseTiming(const std::wstring& line, float& start, float& end);

private:
    std::vector<Entry> m_entries;
    float m_time = 0.0f;
    int m_index = 0;
    aMemoryCharge m_charge; // what the entries hold
    std::wstring m_file;    // named when a copy is refused
};

} // namespace vorn
