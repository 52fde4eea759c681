/*
 * Writes each message box to stderr and keeps it in a mutex-guarded list that tests read or clear.
 * It answers 1 at once, without waiting for anyone.
 */
#include "platform/headless/HeadlessMessageBoxes.h"

namespace vorn::platform
{

int HeadlessMessageBoxes::Show(const MessageBoxRequest& request)
{
    WriteMessageBoxToStderr(request);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_shown.push_back(request);
    return 1;
}

std::vector<MessageBoxRequest> HeadlessMessageBoxes::Shown() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_shown;
}

void HeadlessMessageBoxes::Clear()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_shown.clear();
}

} // namespace vorn::platform
