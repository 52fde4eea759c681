#pragma once

#include "engine/core/aObjFactory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn::aFileSystem
{
class aOptionsFile;
class aPath;
} // namespace vorn::aFileSystem

// One piece of a journal page (empty space, a picture, a task line or a text),
// made by kind name from a section of a record file. Contents are a family of
// their own; "base" is never registered.
class CPageContent : public vorn::Templates::aObjFactory<CPageContent>
{
    VORN_FACTORY_ROOT(CPageContent, "base")

public:
    using aOptionsFile = vorn::aFileSystem::aOptionsFile;
    using aPath = vorn::aFileSystem::aPath;

    CPageContent() = default;
    CPageContent(const CPageContent&) = default;
    virtual ~CPageContent() = default;

    // Reads the keys of the record's current section and prepares the content
    // for a page of width and the height left on it. False when it cannot be made.
    virtual bool Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder) = 0;
    // After a failed Create: what was missing, for the journal's log line.
    virtual std::string WhyNotCreated() const { return std::string(); }
    // Reads the keys of the current section of ini (a template or the record).
    virtual void Load(const aOptionsFile& ini) {}
    // Draws with the top-left corner at (x, y) on a page of pageWidth.
    virtual void Draw(float x, float y, int32_t pageWidth) const {}
    virtual int32_t GetWidth() const { return 0; }
    virtual void SetHeight(int32_t height) {}
    // The vertical space the content takes on the page.
    virtual int32_t GetHeight() const { return 0; }
    virtual void SetImageName(const std::string& name) {}
    // Loads (and releases) what drawing needs.
    virtual void Show() {}
    virtual void Hide() {}
    // The picture Show would find in folder and decode now, so that a caller
    // can pay first; false for none.
    virtual bool GetShowPicture(std::string& name, aPath& folder) const { return false; }

    // Cutting a long text in two.
    virtual bool CanSplit() const { return false; }
    // The part that no longer fits height, or null when everything fits.
    virtual std::shared_ptr<CPageContent> Split(int32_t height) { return nullptr; }
    virtual int32_t GetMaxSplitHeight() const { return 0; }
    virtual int32_t GetMinSplitHeight() const { return 0; }

    // The memory account refused what the content read (its text laid out
    // holds its own charge): the page is not made.
    virtual bool IsRefused() const { return false; }
};

// Integer arithmetic on heights and sizes read from files: saturated to 32 bits.
int32_t SaturatedInt32(int64_t value);
// A float (NaN included) to a 32-bit integer, truncated and saturated.
int32_t SaturatedInt32(double value);
