#pragma once

#include "platform/msgbox/MessageBoxes.h"

namespace vorn::platform
{

// Message boxes through SDL; where SDL cannot show one (no display), the box
// goes to stderr.
class SdlMessageBoxes : public IMessageBoxes
{
public:
    int Show(const MessageBoxRequest& request) override;
};

} // namespace vorn::platform
