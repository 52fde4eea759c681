#pragma once

#include <cstdint>
#include <string>

namespace vorn::aSerialize
{

// The one error of the archive: a code (0 to 14) and, for the codes that quote
// one, a file or entity name. Thrown by value; callers log GetMessage and Abort.
class aSerializeException
{
public:
    enum Code : int32_t
    {
        OperationRunning = 0,
        NoOperation = 1,
        OpenFailed = 2,
        CrcFailed = 3,
        BadSize = 4,
        StaticSizeChanged = 5,
        NoMoreData = 6,
        DataLeft = 7,
        NoMoreChildren = 8,
        ChildrenLeft = 9,
        EntityNotFound = 10,
        ObjectNotCreated = 11,
        CreateFailed = 12,
        NotSavedWhole = 13,
        // A script was stopped (its budget, its memory) while it wrote its values:
        // the save would mix two frames.
        StoppedInSave = 14,
    };

    aSerializeException(int32_t code, std::wstring text = std::wstring());
    // A file that could not be written, with why (a platform::FileError, as a number).
    aSerializeException(int32_t code, std::wstring text, int32_t fileError, std::wstring reason);

    int32_t GetCode() const { return m_code; }
    const std::wstring& GetText() const { return m_text; }
    // Why the file could not be written (0 for no file error).
    int32_t GetFileError() const { return m_fileError; }
    const std::wstring& GetReason() const { return m_reason; }
    // The message of the code with the text quoted where it belongs; "" for an unknown code.
    std::wstring GetMessage() const;

private:
    std::wstring PMessage() const;

    int32_t m_code;
    std::wstring m_text;
    int32_t m_fileError = 0;
    std::wstring m_reason;
};

} // namespace vorn::aSerialize
