#pragma once

#include "engine/core/aObjFactory.h"

#include <string>

namespace qe
{

// The interactive thing of a room scene, made by the name of its class. Here only what an inventory item
// takes from it when the player picks it up: its name, the text id of its task and its hidden-object flag.
class CLogicItem : public vorn::Templates::aObjFactory<CLogicItem>
{
    VORN_FACTORY_ROOT_REGISTERED(CLogicItem, "LogicItem")

public:
    explicit CLogicItem(std::string name = std::string());
    virtual ~CLogicItem() = default;

    const std::string& GetName() const { return m_name; }
    bool IsISpyItem() const { return m_ISpyItem; }
    // The id of the text that names the item to the player: its hidden-object
    // group's first text when it has a group, else the text of the item it was
    // cloned from, else its own.
    std::string GetTaskTextId() const;

private:
    std::string m_name;
    std::string m_sourceName;
    bool m_ISpyItem = false;
    std::string m_ISpyGroup;
};

} // namespace qe
