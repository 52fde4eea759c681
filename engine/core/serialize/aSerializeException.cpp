/*
 * Builds the archive exception from a code and quoted text, optionally with a file error and
 * reason, and renders its message. GetMessage takes the fixed wording for the code from PMessage,
 * then appends the reason in parentheses.
 */
#include "engine/core/serialize/aSerializeException.h"

#include <utility>

namespace vorn::aSerialize
{

// The file error stays 0 and the reason empty, so GetMessage adds nothing after the code's text.
aSerializeException::aSerializeException(const int32_t code, std::wstring text)
    : m_code(code), m_text(std::move(text))
{
}

aSerializeException::aSerializeException(const int32_t code, std::wstring text, const int32_t fileError,
                                         std::wstring reason)
    : m_code(code), m_text(std::move(text)), m_fileError(fileError), m_reason(std::move(reason))
{
}

std::wstring aSerializeException::GetMessage() const
{
    std::wstring message = PMessage();
    // CreateFailed is excluded because PMessage already places the reason before the final period;
    // for example, reason "disk full" gives Error creating file: 'x' (disk full).
    if (!m_reason.empty() && m_code != CreateFailed)
        message += L" (" + m_reason + L")";
    return message;
}

std::wstring aSerializeException::PMessage() const
{
    switch (m_code)
    {
    case OperationRunning:
        return L"The previous operation has not been finished.";
    case NoOperation:
        return L"There is no current operation.";
    case OpenFailed:
        return L"Error opening file: '" + m_text + L"'.";
    case CrcFailed:
        return L"CRC failed in file: '" + m_text + L"'.";
    case BadSize:
        return L"Error in size type, possible variables order violating.";
    case StaticSizeChanged:
        return L"Changed size of static array.";
    case NoMoreData:
        return L"There is no more data in saved object.";
    case DataLeft:
        return L"Not all data has been claimed from saved object.";
    case NoMoreChildren:
        return L"There are no more saved child objects.";
    case ChildrenLeft:
        return L"Not all child objects has been claimed from saved object.";
    case EntityNotFound:
        return L"Entity '" + m_text + L"' not found.";
    case ObjectNotCreated:
        return L"Load object '" + m_text + L"' not exist.";
    case NotSavedWhole:
        return L"The values of '" + m_text + L"' cannot be saved or read whole.";
    case StoppedInSave:
        return L"'" + m_text + L"' was stopped while it saved its values.";
    case CreateFailed:
        return L"Error creating file: '" + m_text + L"'" + (m_reason.empty() ? L"" : L" (" + m_reason + L")") +
               L".";
    default:
        // Codes outside 0 to 14 give an empty string, to which GetMessage still appends a
        // non-empty reason.
        return std::wstring();
    }
}

} // namespace vorn::aSerialize
