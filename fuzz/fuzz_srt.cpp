// SubRip subtitle files: the bytes decoded as the text reader does, read into
// entries, then walked forwards and backwards in time.
#include "engine/core/fs/aCodePage.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/media/video/Subtitles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::aTextFile file;
    file.Parse(data, size, false, vorn::aCodePage::Windows1252());
    vorn::Subtitles subtitles;
    subtitles.ReadLines(file.GetLines());
    if (subtitles.GetEntries().size() > size_t(file.GetLineCount()))
        __builtin_trap();
    // Steps from the input's first bytes, both ways, past both ends.
    const float steps[] = {0.5f, 1e9f, -0.25f, -1e9f, 3.0f, -1.0f};
    for (size_t i = 0; i < 12; ++i)
    {
        const float step = steps[(i + (size > 0 ? data[i % size] : 0)) % 6];
        subtitles.Update(step);
        const int index = subtitles.GetIndex();
        if (index < 0 || size_t(index) > subtitles.GetEntries().size())
            __builtin_trap();
        subtitles.GetCurrentLines();
    }
    return 0;
}
