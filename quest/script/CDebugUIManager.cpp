#include "quest/script/CDebugUIManager.h"

#include "quest/script/CDebugWindow.h"

namespace qe
{

CDebugUIManager::CDebugUIManager() = default;
CDebugUIManager::~CDebugUIManager() = default;

void CDebugUIManager::AddWindow(std::unique_ptr<CDebugWindow> window, const std::string& name, const int32_t hotKey)
{
    // TODO: filled in with the hot keys.
}

CDebugWindow* CDebugUIManager::GetWindow(const std::string& name) const
{
    return nullptr;
}

void CDebugUIManager::Update(float) {}
void CDebugUIManager::Render() {}
void CDebugUIManager::BringToFront(DebugWindowEntry*) {}

int CDebugUIManager::OnWindowEvent(CDebugWindow*, int32_t, void*)
{
    return 0;
}

CDebugUIManager::DebugWindowEntry* CDebugUIManager::PFindEntry(const CDebugWindow*)
{
    return nullptr;
}

} // namespace qe
