#include "game/ui/CPersComment.h"

void CPersComment::Init(Widget* window) { CDialogBase::Init(window); }
void CPersComment::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version)
{
    qe::SerializeDialogBase(unit, *this);
}
void CPersComment::GetMetaTable(lua_State* L) { CDialogBase::GetMetaTable(L); }
void CPersComment::Update(float) {}
void CPersComment::Show() { CDialogBase::Show(); }
void CPersComment::Close() { CDialogBase::Close(); }
void CPersComment::Add(const std::string&, bool) {}
void CPersComment::AddNextPlayerRemark() {}
void CPersComment::AddDirect(const std::string&, const std::string&) {}
void CPersComment::Clear() {}
float CPersComment::GetDisplayTime() const { return 1.0f; }
void CPersComment::ResetRemarkCounter() {}
unsigned CPersComment::GetRemarkCounter() { return 0; }
std::string CPersComment::SeriesKey(const std::string& id, const std::string& group) { return id + group; }
void CPersComment::RegisterLuaClass(lua_State*) {}
void CPersComment::PDrop() {}
void CPersComment::PLayoutRemark(Remark&) {}
void CPersComment::PSetFade(float) {}
void CPersComment::PPlayRemarkSound() const {}
