#pragma once

#include <cstdint>
#include <string>

namespace vorn
{

// A tagged value of the data stores and the script interface. A string is held
// as an owned heap copy.
class aVariant
{
public:
    enum Type : int32_t
    {
        TYPE_EMPTY = 0,
        TYPE_BOOL = 1,
        TYPE_CHAR = 2,
        TYPE_SHORT = 3,
        TYPE_USHORT = 4,
        TYPE_INT = 5,
        TYPE_UINT = 6,
        TYPE_FLOAT = 7,
        TYPE_DOUBLE = 8,
        TYPE_STRING = 9,
    };

    aVariant() = default;
    aVariant(const aVariant& other);
    aVariant(aVariant&& other) noexcept;
    aVariant& operator=(const aVariant& other);
    aVariant& operator=(aVariant&& other) noexcept;
    ~aVariant();

    void Clear();
    void SetBool(bool value);
    void SetChar(char value);
    void SetShort(int16_t value);
    void SetUShort(uint16_t value);
    void SetInt(int32_t value);
    void SetUInt(uint32_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetString(const std::string& value);

    int32_t GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == TYPE_EMPTY; }

    // Each getter answers the held value when the tag matches, otherwise zero
    // (or the empty string): a value is never reinterpreted as another kind.
    bool GetBool() const;
    char GetChar() const;
    int16_t GetShort() const;
    uint16_t GetUShort() const;
    int32_t GetInt() const;
    uint32_t GetUInt() const;
    float GetFloat() const;
    double GetDouble() const;
    const std::string& GetString() const;

    bool operator==(const aVariant& other) const;
    bool operator!=(const aVariant& other) const { return !(*this == other); }

    std::string ToString() const;

private:
    void CopyFrom(const aVariant& other);

    int32_t m_type = TYPE_EMPTY;
    union
    {
        bool b;
        char c;
        int16_t s;
        uint16_t us;
        int32_t i;
        uint32_t ui;
        float f;
        double d;
        std::string* str;
    } m_value{};
};

} // namespace vorn
