#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/aVector2.h"

#include <cstdint>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CLogicItem;

// Animates one property of an item towards a target over time, through the
// item's own setters (so its slaves follow). Made by name; the game registers
// its own effects in the same factory.
class CItemEffectBase : public vorn::Templates::aObjFactory<CItemEffectBase>
{
    VORN_FACTORY_ROOT(CItemEffectBase, "none")

public:
    virtual ~CItemEffectBase() = default;

    virtual void Serialize(vorn::aSerialize::aSerializeUnit& unit) = 0;
    // True when the effect can run; missing parameters keep their defaults.
    virtual bool Init(const std::string& /*init*/) { return true; }
    virtual void Start(CLogicItem* item) { m_item = item; }
    virtual bool IsEqual(const CItemEffectBase& /*other*/) const { return true; }
    virtual void Update(float /*dt*/) {}
    virtual bool IsPlaying() const { return false; }

    CLogicItem* GetItem() const { return m_item; }
    // A read effect gets its item without Start: its fields hold its state.
    void SetItem(CLogicItem* item) { m_item = item; }

private:
    CLogicItem* m_item = nullptr;
};

// Position (Move) or zoom (Zoom) along a straight line at constant speed.
class CItemEffectVector : public CItemEffectBase
{
public:
    void Serialize(vorn::aSerialize::aSerializeUnit& unit) override;
    bool Init(const std::string& init) override;
    void Start(CLogicItem* item) override;
    bool IsEqual(const CItemEffectBase& other) const override;
    void Update(float dt) override;
    bool IsPlaying() const override;

protected:
    virtual vorn::aVector2 PGet() const = 0;
    virtual void PSet(const vorn::aVector2& value) = 0;

    vorn::aVector2 m_target;
    float m_time = 1.0f;
    float m_speed = -1.0f;
};

class CItemEffectMove : public CItemEffectVector
{
    VORN_FACTORY_CLASS(CItemEffectMove, CItemEffectBase, "Move")

protected:
    vorn::aVector2 PGet() const override;
    void PSet(const vorn::aVector2& value) override;
};

class CItemEffectZoom : public CItemEffectVector
{
    VORN_FACTORY_CLASS(CItemEffectZoom, CItemEffectBase, "Zoom")

protected:
    vorn::aVector2 PGet() const override;
    void PSet(const vorn::aVector2& value) override;
};

class CItemEffectRotate : public CItemEffectBase
{
    VORN_FACTORY_CLASS(CItemEffectRotate, CItemEffectBase, "Rotate")

public:
    void Serialize(vorn::aSerialize::aSerializeUnit& unit) override;
    bool Init(const std::string& init) override;
    void Start(CLogicItem* item) override;
    bool IsEqual(const CItemEffectBase& other) const override;
    void Update(float dt) override;
    bool IsPlaying() const override;

private:
    float m_target = 0.0f;
    float m_time = 1.0f;
    float m_speed = -1.0f;
};

class CItemEffectColor : public CItemEffectBase
{
    VORN_FACTORY_CLASS(CItemEffectColor, CItemEffectBase, "Color")

public:
    void Serialize(vorn::aSerialize::aSerializeUnit& unit) override;
    bool Init(const std::string& init) override;
    void Start(CLogicItem* item) override;
    bool IsEqual(const CItemEffectBase& other) const override;
    void Update(float dt) override;
    bool IsPlaying() const override;

private:
    vorn::aColor m_start;
    vorn::aColor m_target;
    float m_time = 1.0f;
    float m_elapsed = 1.0f;
};

void RegisterItemEffectClasses();

} // namespace qe
