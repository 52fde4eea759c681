#pragma once

#include "engine/core/Rect.h"
#include "engine/core/TextUtils.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::GUI
{

// The text of one property and whether it was set in the current pass.
struct PropertyValue
{
    std::string text;
    bool changed = false;
};

// Named text properties over records that belong to the derived object. A pass
// is BeginFillProperties, any number of Set calls, then EndFillProperties, which
// turns the texts set in the pass into the object's state.
class PropertySet
{
public:
    PropertySet() = default;
    virtual ~PropertySet() = default;
    PropertySet(const PropertySet&) = delete;
    PropertySet& operator=(const PropertySet&) = delete;

    virtual void BeginFillProperties();
    virtual void EndFillProperties() {}

    // A null record is ignored; a name registered already keeps its first record.
    void AddProperty(const std::string& name, PropertyValue* value);
    void Set(const std::string& name, const std::string& text);
    // The last text set; empty for a key never set or not registered.
    std::string Get(const std::string& name, bool report) const;
    // Case-insensitive alphabetical order.
    void GetPropertyNames(std::vector<std::string>& out) const;

private:
    std::map<std::string, PropertyValue*, LessNoCaseCompare> m_properties;
};

// Property texts read like the C library's scanf conversions: leading blanks
// skipped, reading stops at the first character that does not fit, and what
// cannot be read keeps the default.
int32_t PropertyToInt(const std::string& text);
bool PropertyToBool(const std::string& text);
float PropertyToFloat(const std::string& text);
uint32_t PropertyToHex(const std::string& text);
void PropertyToHex4(const std::string& text, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d);
Rect PropertyToRect(const std::string& text);
// A missing value leaves the caller's.
void PropertyToPointF(const std::string& text, float& x, float& y);

} // namespace vorn::GUI
