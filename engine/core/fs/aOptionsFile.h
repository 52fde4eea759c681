#pragma once

#include "engine/core/Rect.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

class AnsiFile;

// An ini document in memory: [sections] of key=value lines in file order, also
// found by name without regard to case. Most callers read through the current
// section and the key cursor. Changes stay in memory; there is no writer.
class aOptionsFile
{
public:
    struct Key
    {
        std::string name;
        std::string value;
        // The key's line in the file read, from 1; 0 for a key set in memory.
        int line = 0;
    };
    using KeyList = std::list<Key>;

    class Section
    {
    public:
        explicit Section(const std::string& name, int line = 0) : m_name(name), m_line(line) {}
        Section(const Section& other);
        Section& operator=(const Section& other);

        const std::string& GetName() const { return m_name; }
        // The header's line in the file read, from 1; 0 for a section made in memory.
        int GetLine() const { return m_line; }
        KeyList& GetKeys() { return m_keys; }
        const KeyList& GetKeys() const { return m_keys; }
        // The first key of that name, ignoring case; null when none.
        const Key* Find(const std::string& key) const;
        // Appends the pair; false (and the pair still appended, the index
        // keeping the first) when the name is already present.
        bool Append(const std::string& key, const std::string& value, int line = 0);
        void Set(const std::string& key, const std::string& value);

    private:
        void PRebuildIndex();

        std::string m_name;
        int m_line = 0;
        KeyList m_keys;
        std::map<std::string, KeyList::iterator, LessNoCaseCompare> m_index;
    };
    using SectionList = std::list<Section>;
    // A section or key named again, as the reader met it (the first is the one read).
    struct Repeat
    {
        // The repeat's line and the line of the one read.
        int line = 0;
        int firstLine = 0;
        // The section as this line spells it; for a key, the section it stands in.
        std::string section;
        // Empty for a repeated section; for a key, its name as this line spells it and the value used.
        std::string key;
        std::string firstValue;
    };

    aOptionsFile();
    // Copies rebuild their indexes and select the section of the same name.
    aOptionsFile(const aOptionsFile& other);
    aOptionsFile& operator=(const aOptionsFile& other);
    virtual ~aOptionsFile();

    // Replaces the document with the file's content; false (and an empty
    // document) when the file cannot be read, holds more entries than
    // MaxEntries, or its document passes the memory account (logged). The first section becomes current.
    bool Load(const aPath& path);
    // The same for text already in memory.
    void Parse(const std::string& text);
    // The most sections and keys size bytes of text may hold: any count up to
    // 65536, beyond that an average of 16 bytes each.
    static size_t MaxEntries(size_t size) { return size / 16 > 65536 ? size / 16 : 65536; }
    // What a document read from text holds against the memory account: the
    // text's bytes and, for each section and key, its list and index entries.
    static constexpr uint64_t kEntryBytes = 192;
    // Repeated section or key names logged one by one; the rest are counted.
    static constexpr size_t kMaxRepeatLines = 16;
    void Clear();
    // The file the document was loaded from ("" when parsed from memory), and
    // where a key of the current section was read: "\"<file>\" line <n>", or
    // "" when the key is missing or was not read from a file. For log lines that
    // name a value the game cannot use.
    const std::string& GetFileName() const { return m_file; }
    // What the document holds against the memory account as read.
    uint64_t GetChargedBytes() const { return m_charge.GetBytes(); }
    std::string Where(const std::string& key) const;
    // The line of that key of that section; 0 when there is none or it was not read from a file.
    int GetLine(const std::string& section, const std::string& key) const;

    bool AddSection(const std::string& name, bool select);
    bool SetSection(const std::string& name);
    void FirstSection();
    void NextSection();
    bool IsSectionEnd() const;
    std::string GetSectionName() const;
    const SectionList& GetSections() const { return m_sections; }
    // Every repeated name of the text read, in file order (the log names only the first few).
    const std::vector<Repeat>& GetRepeats() const { return m_repeats; }

    // The key cursor over the current section. FirstKey and NextKey answer
    // whether a key lies under the cursor afterwards, so both
    // "for (FirstKey(); !IsKeyEnd(); NextKey())" and "if (FirstKey()) do ... while (NextKey())" work.
    bool FirstKey();
    bool NextKey();
    bool IsKeyEnd() const;
    std::string GetKeyName() const;
    std::string GetKeyValue() const;
    int GetKeyCount() const;

    bool HasKey(const std::string& key) const;
    bool HasSectionKey(const std::string& section, const std::string& key) const;
    // "" and a log line when there is no current section or no such key.
    std::string GetKey(const std::string& key) const;
    std::string GetKeyDefault(const std::string& key, const std::string& defaultValue) const;
    std::string GetSectionKey(const std::string& section, const std::string& key) const;
    bool SetKey(const std::string& key, const std::string& value);
    bool SetSectionKey(const std::string& section, const std::string& key, const std::string& value);

    // Typed reads of the current section; a missing key gives the default
    // silently.
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    uint32_t GetHex(const std::string& key, uint32_t defaultValue) const;
    // Two blank-separated numbers. A value with fewer numbers keeps the
    // default's component for each missing one ("7" gives x 7 and the default y).
    Point GetPoint(const std::string& key, const Point& defaultValue) const;
    aVector2 GetVector2(const std::string& key, const aVector2& defaultValue) const;
    // Adds every item between separators to out; false (logged) when the key is missing.
    bool GetStringSet(const std::string& key, std::set<std::string>& out,
                      const std::string& separators) const;

private:
    using SectionIndex = std::map<std::string, SectionList::iterator, LessNoCaseCompare>;

    bool PParseLines(const AnsiFile& file);
    void PSelect(SectionList::iterator section);
    const Section* PFind(const std::string& name) const;

    SectionList m_sections;
    SectionIndex m_index;
    std::vector<Repeat> m_repeats;
    std::string m_file;
    SectionList::iterator m_current;
    KeyList::iterator m_currentKey;
    // Held for what was read from text (copies hold the same, when it fits).
    aMemoryCharge m_charge;
};

} // namespace vorn::aFileSystem
