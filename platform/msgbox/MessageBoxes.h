#pragma once

#include <string>

// Modal message boxes. The SDL backend shows a real box and, with no display,
// writes the box to stderr; the headless backend writes stderr and keeps a record.
namespace vorn::platform
{

enum class MessageBoxIcon
{
    None,
    Warning,
    Error,
};

struct MessageBoxRequest
{
    std::wstring caption;
    std::wstring text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    // The native window the box belongs to; null for none.
    void* owner = nullptr;
};

class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;
    // Shows the box and returns when the user has closed it: 1 for the OK button,
    // 0 when the box could only be written to stderr.
    virtual int Show(const MessageBoxRequest& request) = 0;
};

IMessageBoxes& MessageBoxes();
// Installs a backend; null goes back to the SDL one.
void SetMessageBoxes(IMessageBoxes* boxes);

// The text broken into lines of at most columns characters, at blanks where
// it can and inside a word longer than a line: the system's box grows with its
// longest line and would run off the screen. Line ends already there are kept.
std::wstring WrapMessageText(const std::wstring& text, size_t columns);

// The box as one stderr text: "[caption] text" and a line end.
void WriteMessageBoxToStderr(const MessageBoxRequest& request);

} // namespace vorn::platform
