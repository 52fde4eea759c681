/*
 * Declares the spacer content, whose only state is a height read from the record or set by the
 * page layout.
 */
#pragma once

#include "game/ui/CPageContent.h"

// Empty space of a given height ("Height", 0 by default).
class CPageObjEmpty : public CPageContent
{
    VORN_FACTORY_CLASS(CPageObjEmpty, CPageContent, "empty")

public:
    CPageObjEmpty() = default;
    CPageObjEmpty(const CPageObjEmpty&) = default;

    // Never fails.
    bool Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder) override;
    void Load(const aOptionsFile& ini) override;
    // Lets the page layout replace the height the record gave.
    void SetHeight(int32_t height) override { m_height = height; }
    int32_t GetHeight() const override { return m_height; }

private:
    int32_t m_height = 0;
};
