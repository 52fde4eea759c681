/*
 * Chooses the message box backend and gives two helpers that backends can use. A pointer set
 * through SetMessageBoxes is used when there is one; otherwise an SDL backend is made on first
 * use. WrapMessageText breaks long lines for a box, and WriteMessageBoxToStderr prints a box as
 * one line.
 */
#include "platform/msgbox/MessageBoxes.h"

#include "platform/fs/Files.h"
#include "platform/sdl/SdlMessageBoxes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vorn::platform
{

namespace
{

// The pointer is only stored here and never deleted, so an installed backend must outlive its use.
std::atomic<IMessageBoxes*> g_installedBoxes{nullptr};

IMessageBoxes& PDefaultBoxes()
{
    // Never destroyed: a box may be shown while static objects go away.
    static SdlMessageBoxes* const boxes = new SdlMessageBoxes();
    return *boxes;
}

} // namespace

IMessageBoxes& MessageBoxes()
{
    // The acquire load pairs with the release store in SetMessageBoxes, so a backend built before
    // it was installed is seen fully built on any thread.
    IMessageBoxes* const installed = g_installedBoxes.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultBoxes();
}

void SetMessageBoxes(IMessageBoxes* boxes)
{
    g_installedBoxes.store(boxes, std::memory_order_release);
}

std::wstring WrapMessageText(const std::wstring& text, const size_t columns)
{
    if (columns == 0)
        return text;
    std::wstring out;
    // Room for the text plus one line end for every columns characters.
    out.reserve(text.size() + text.size() / columns + 1);
    size_t lineStart = 0;
    // The <= lets a text ending in a line end go round once more, so that line end is kept. An
    // empty text gives an empty result.
    while (lineStart <= text.size())
    {
        const size_t end = std::min(text.find(L'\n', lineStart), text.size());
        // One line of the text, broken where it is too long.
        size_t at = lineStart;
        while (end - at > columns)
        {
            // The search starts at at+columns itself, so a blank just past a full line still
            // breaks there. For example, "aaa bbb ccc" at 5 columns gives "aaa\nbbb\nccc".
            size_t cut = text.find_last_of(L' ', at + columns);
            if (cut == std::wstring::npos || cut <= at)
            {
                // A word longer than a line is cut inside.
                out.append(text, at, columns);
                out += L'\n';
                // For example, "abcdefgh" at 3 columns gives "abc\ndef\ngh".
                at += columns;
                continue;
            }
            out.append(text, at, cut - at);
            out += L'\n';
            at = cut + 1;
        }
        out.append(text, at, end - at);
        if (end == text.size())
            break;
        out += L'\n';
        lineStart = end + 1;
    }
    return out;
}

void WriteMessageBoxToStderr(const MessageBoxRequest& request)
{
    const std::string text = "[" + ToNativeName(request.caption) + "] " + ToNativeName(request.text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushed so the line shows even if the process ends soon after.
    std::fflush(stderr);
}

} // namespace vorn::platform
