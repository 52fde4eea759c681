#pragma once

#include <string>

namespace vorn::GUI
{

// A widget's own sound, named by a script's SoundMove or SoundClick. It keeps
// the name and counts the times it was asked to play; the engine's sound layer
// is not part of this library yet, so nothing is heard.
class WidgetSound
{
public:
    explicit WidgetSound(std::string name) : m_name(std::move(name)) {}

    void Play() { ++m_plays; }

    const std::string& GetName() const { return m_name; }
    int GetPlayCount() const { return m_plays; }

private:
    std::string m_name;
    int m_plays = 0;
};

} // namespace vorn::GUI
