/*
 * Holds one value of a fixed set of kinds under an integer tag, with a string kept behind an owned
 * heap pointer in the union. Every setter and the move assignment first run Clear, which frees
 * that string, so at most one string is owned at a time. Copies deep-copy it through CopyFrom,
 * while moves hand the pointer over and leave the source empty. Getters, comparison and ToString
 * read the union only through the tag.
 */
#include "engine/core/aVariant.h"

#include "engine/core/TextUtils.h"

#include <utility>

namespace vorn
{

// The members start empty and zeroed, so CopyFrom has nothing to free first.
aVariant::aVariant(const aVariant& other) { CopyFrom(other); }

aVariant::aVariant(aVariant&& other) noexcept : m_type(other.m_type), m_value(other.m_value)
{
    // The source is left empty so that its destructor does not delete the string now owned here.
    other.m_type = TYPE_EMPTY;
    other.m_value = {};
}

aVariant& aVariant::operator=(const aVariant& other)
{
    if (this != &other)
    {
        // Copy first: a failed allocation leaves this value as it was.
        aVariant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

aVariant& aVariant::operator=(aVariant&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_type = other.m_type;
        m_value = other.m_value;
        other.m_type = TYPE_EMPTY;
        other.m_value = {};
    }
    return *this;
}

aVariant::~aVariant() { Clear(); }

void aVariant::CopyFrom(const aVariant& other)
{
    if (other.m_type == TYPE_STRING)
        m_value.str = new std::string(*other.m_value.str);
    else
        m_value = other.m_value;
    m_type = other.m_type;
}

void aVariant::Clear()
{
    if (m_type == TYPE_STRING)
        delete m_value.str;
    // Zeroing the union after the delete leaves no stale pointer behind.
    m_value = {};
    m_type = TYPE_EMPTY;
}

void aVariant::SetBool(bool value)
{
    Clear();
    m_value.b = value;
    m_type = TYPE_BOOL;
}

void aVariant::SetChar(char value)
{
    Clear();
    m_value.c = value;
    m_type = TYPE_CHAR;
}

void aVariant::SetShort(int16_t value)
{
    Clear();
    m_value.s = value;
    m_type = TYPE_SHORT;
}

void aVariant::SetUShort(uint16_t value)
{
    Clear();
    m_value.us = value;
    m_type = TYPE_USHORT;
}

void aVariant::SetInt(int32_t value)
{
    Clear();
    m_value.i = value;
    m_type = TYPE_INT;
}

void aVariant::SetUInt(uint32_t value)
{
    Clear();
    m_value.ui = value;
    m_type = TYPE_UINT;
}

void aVariant::SetFloat(float value)
{
    Clear();
    m_value.f = value;
    m_type = TYPE_FLOAT;
}

void aVariant::SetDouble(double value)
{
    Clear();
    m_value.d = value;
    m_type = TYPE_DOUBLE;
}

void aVariant::SetString(const std::string& value)
{
    // Copy before clearing: the text may be this variant's own string.
    std::string* const copy = new std::string(value);
    Clear();
    m_value.str = copy;
    m_type = TYPE_STRING;
}

// Only a bool tag counts: an int 1 or the string "true" still reads false here.
bool aVariant::GetBool() const { return m_type == TYPE_BOOL && m_value.b; }
char aVariant::GetChar() const { return m_type == TYPE_CHAR ? m_value.c : '\0'; }
int16_t aVariant::GetShort() const { return m_type == TYPE_SHORT ? m_value.s : 0; }
uint16_t aVariant::GetUShort() const { return m_type == TYPE_USHORT ? m_value.us : 0; }
int32_t aVariant::GetInt() const { return m_type == TYPE_INT ? m_value.i : 0; }
uint32_t aVariant::GetUInt() const { return m_type == TYPE_UINT ? m_value.ui : 0; }
float aVariant::GetFloat() const { return m_type == TYPE_FLOAT ? m_value.f : 0.0f; }
double aVariant::GetDouble() const { return m_type == TYPE_DOUBLE ? m_value.d : 0.0; }

const std::string& aVariant::GetString() const
{
    static const std::string empty;
    // For a string the reference points into the heap copy, so it stays valid only until the next
    // Set, Clear, assignment or destruction of this variant; any other kind gets one shared static
    // empty string.
    return m_type == TYPE_STRING ? *m_value.str : empty;
}

bool aVariant::operator==(const aVariant& other) const
{
    if (this == &other)
        return true;
    // The tags must match first, so an int 1 and a uint 1 compare unequal.
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case TYPE_BOOL:
        return m_value.b == other.m_value.b;
    case TYPE_CHAR:
        return m_value.c == other.m_value.c;
    case TYPE_SHORT:
        return m_value.s == other.m_value.s;
    case TYPE_USHORT:
        return m_value.us == other.m_value.us;
    case TYPE_INT:
        return m_value.i == other.m_value.i;
    case TYPE_UINT:
        return m_value.ui == other.m_value.ui;
    case TYPE_FLOAT:
        // Plain float comparison: a NaN differs from another variant's NaN, though the self-check
        // above makes a variant equal to itself.
        return m_value.f == other.m_value.f;
    case TYPE_DOUBLE:
        return m_value.d == other.m_value.d;
    case TYPE_STRING:
        return *m_value.str == *other.m_value.str;
    default:
        // For tags set by this class only TYPE_EMPTY reaches here, so two empty variants are
        // equal.
        return true;
    }
}

std::string aVariant::ToString() const
{
    switch (m_type)
    {
    case TYPE_BOOL:
        return BoolToString(m_value.b ? 1 : 0);
    case TYPE_CHAR:
        return BoolToString(static_cast<unsigned char>(m_value.c));
    case TYPE_SHORT:
        return ShortToString(m_value.s);
    case TYPE_USHORT:
        return UShortToString(m_value.us);
    case TYPE_INT:
        return IntToString(m_value.i);
    case TYPE_UINT:
        return UIntToString(m_value.ui);
    case TYPE_FLOAT:
        return FloatToString(m_value.f);
    case TYPE_DOUBLE:
        return DoubleToString(m_value.d);
    case TYPE_STRING:
        return *m_value.str;
    default:
        return std::string();
    }
}

} // namespace vorn
