/*
 * Keeps a case-insensitive map from property names to PropertyValue records held by the derived
 * object, and converts property texts to numbers with sscanf. Set stores the text and marks the
 * record changed, and BeginFillProperties clears every mark, so after a pass only names set in it
 * are marked. Set logs and ignores unknown names, and Get returns an empty string for them.
 */
#include "engine/gui/PropertySet.h"

#include "engine/core/ILog.h"

#include <cstdio>

namespace vorn::GUI
{

void PropertySet::BeginFillProperties()
{
    for (auto& entry : m_properties)
        entry.second->changed = false;
}

void PropertySet::AddProperty(const std::string& name, PropertyValue* value)
{
    if (value == nullptr)
        return;
    // emplace leaves an existing entry untouched, so the duplicate is only logged.
    if (!m_properties.emplace(name, value).second)
        LogLine("PropertySet::AddProperty - property '" + name + "' already exists");
}

void PropertySet::Set(const std::string& name, const std::string& text)
{
    const auto found = m_properties.find(name);
    if (found == m_properties.end())
    {
        LogLine("PropertySet::Set - property '" + name + "' not found");
        return;
    }
    found->second->text = text;
    found->second->changed = true;
}

std::string PropertySet::Get(const std::string& name, bool report) const
{
    const auto found = m_properties.find(name);
    if (found != m_properties.end())
        return found->second->text;
    if (report)
        LogLine("PropertySet::Get - property '" + name + "' not found");
    return std::string();
}

void PropertySet::GetPropertyNames(std::vector<std::string>& out) const
{
    out.clear();
    for (const auto& entry : m_properties)
        out.push_back(entry.first);
}

int32_t PropertyToInt(const std::string& text)
{
    int value = 0;
    // "%i" follows C prefixes: "0x1F" reads as 31 and "010" as 8. Text that fails to convert
    // leaves 0.
    std::sscanf(text.c_str(), "%i", &value);
    return value;
}

bool PropertyToBool(const std::string& text)
{
    // Only numeric text counts: "true" reads as 0 and gives false.
    return PropertyToInt(text) != 0;
}

float PropertyToFloat(const std::string& text)
{
    float value = 0.0f;
    std::sscanf(text.c_str(), "%f", &value);
    return value;
}

uint32_t PropertyToHex(const std::string& text)
{
    unsigned int value = 0;
    std::sscanf(text.c_str(), "%x", &value);
    return value;
}

void PropertyToHex4(const std::string& text, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d)
{
    unsigned int v[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%x %x %x %x", &v[0], &v[1], &v[2], &v[3]);
    a = v[0];
    b = v[1];
    c = v[2];
    d = v[3];
}

Rect PropertyToRect(const std::string& text)
{
    short v[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%hi %hi %hi %hi", &v[0], &v[1], &v[2], &v[3]);
    // Width and height are read as short and cast to uint16_t, so a width of -1 becomes 65535.
    return Rect(v[0], v[1], static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3]));
}

void PropertyToPointF(const std::string& text, float& x, float& y)
{
    std::sscanf(text.c_str(), "%f %f", &x, &y);
}

} // namespace vorn::GUI
