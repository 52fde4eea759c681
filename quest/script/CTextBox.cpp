#include "quest/script/CTextBox.h"

namespace qe
{

void CTextBox::Init(vorn::aFont* font, uint32_t backColor, uint32_t borderColor, int32_t padding)
{
    m_font = font;
    m_backColor = backColor;
    m_borderColor = borderColor;
    m_padding = padding;
}

void CTextBox::Clear() {}
void CTextBox::AddLine(const std::wstring&, uint32_t, int32_t) {}
void CTextBox::SetPosition(const vorn::Point&) {}
void CTextBox::Update(float, bool) {}
void CTextBox::Draw() {}

int32_t CTextBox::PLineSpacing() const
{
    return 0;
}

} // namespace qe
