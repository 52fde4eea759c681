// Archive trees from untrusted bytes: saves and profiles come from outside. Only
// the archive's own exception may leave the reader, and a tree that was read
// writes the same bytes every time.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <string>
#include <vector>

using namespace vorn::aSerialize;

namespace
{

// Rewinds the unit before each reader and reads it as strings, wide strings, string vectors and
// lists, string maps and sizes; the endless loops end only when the archive throws, and only that
// exception is caught here, so any other one leaves and fails the run.
void ReadAsEveryKind(aSerializeUnit& unit)
{
    using Reader = void (*)(aSerializeUnit&);
    const Reader readers[] = {
        [](aSerializeUnit& u)
        {
            std::string s;
            for (;;)
                SerializeString(u, s);
        },
        [](aSerializeUnit& u)
        {
            std::wstring s;
            for (;;)
                SerializeString(u, s);
        },
        [](aSerializeUnit& u)
        {
            std::vector<std::string> v;
            SerializeStringVector(u, v);
            std::list<std::string> l;
            u.SerializeStringList(l);
        },
        [](aSerializeUnit& u)
        {
            std::map<std::string, std::string> m;
            SerializeStringMap(u, m, 0);
            SerializeStringMap(u, m, 1);
            SerializeStringMap(u, m, 2);
        },
        [](aSerializeUnit& u)
        {
            // A size of 3 is read first with the second argument true, then sizes are read and
            // checked as counts against 7 and as child counts until one of them throws.
            uint32_t fixed = 3;
            u.SerializeSize(fixed, true);
            for (;;)
            {
                uint32_t size = 0;
                u.SerializeSize(size);
                u.CheckCount(size, 7);
                u.CheckChildCount(size);
            }
        },
    };
    for (const Reader read : readers)
    {
        unit.Rewind();
        try
        {
            read(unit);
        }
        catch (const aSerializeException&)
        {
        }
    }
}

// Opens the next child with an empty name; when opening throws, the false it returns ends the loop
// in Walk.
bool NextChild(aSerializeUnit& unit, aSerializeUnit*& child)
{
    try
    {
        child = unit.OpenChild(std::string(), 0);
        return true;
    }
    catch (const aSerializeException&)
    {
        return false;
    }
}

// Depth first: each unit is read every way, then rewound so that its children open from its start.
void Walk(aSerializeUnit& unit)
{
    ReadAsEveryKind(unit);
    unit.Rewind();
    aSerializeUnit* child = nullptr;
    while (NextChild(unit, child))
        Walk(*child);
}

std::vector<uint8_t> Write(aSerializeUnit& tree)
{
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    tree.Transfer(stream);
    return stream.GetData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return 0;

    // The written bytes go raw into a write-mode unit, which is rewound and transferred into a
    // fresh tree; writing that copy must give the same bytes again.
    const std::vector<uint8_t> written = Write(tree);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeBytes(const_cast<uint8_t*>(written.data()), static_cast<int32_t>(written.size()));
    again.Rewind();
    aSerializeUnit copy;
    copy.Transfer(again);
    again.Finish();
    if (Write(copy) != written)
        abort();

    // Walking comes last, after the tree's own bytes were taken and compared.
    Walk(tree);
    return 0;
}
