#pragma once

#include "platform/msgbox/MessageBoxes.h"

#include <mutex>
#include <vector>

namespace vorn::platform
{

// Message boxes without a display: each goes to stderr and into a record; the
// user "presses" OK at once.
class HeadlessMessageBoxes : public IMessageBoxes
{
public:
    int Show(const MessageBoxRequest& request) override;

    std::vector<MessageBoxRequest> Shown() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<MessageBoxRequest> m_shown;
};

} // namespace vorn::platform
