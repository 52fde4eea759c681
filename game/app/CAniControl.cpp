#include "game/app/CAniControl.h"

void CAniControl::AddControlItem(const std::string& itemName, int32_t targetFrame)
{
    (void)itemName;
    (void)targetFrame;
}

void CAniControl::Update()
{
}

void CAniControl::Flush()
{
    m_watches.clear();
}
