#pragma once

#include "quest/script/CDialogBase.h"

#include <memory>
#include <string>

namespace qe
{
class CVizObject;
}

// The window "PickItemToJournal": the picture of an item that goes into the
// journal. Releasing the left button flies it to the book; its record is
// added when it lands.
class CPickItemToJournal : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPickItemToJournal, qe::CDialogBase, "PickItemToJournal")

public:
    CPickItemToJournal() = default;
    CPickItemToJournal(const CPickItemToJournal& other);
    ~CPickItemToJournal() override;

    void Init(Widget* window) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void Update(float dt) override;
    void Show() override;
    void Close() override;

    void AddItem(const std::string& itemName, bool goBack, const std::string& recordName);
    // The name of the room entered; empty when none is current.
    void OnEnterRoom(const std::string& roomName);
    // The flight landed: the pending record goes into the journal.
    void FlushJournalRecord();
    void Reset();

    const std::string& GetPendingRoom() const { return m_pendingRoom; }
    const std::string& GetPendingRecord() const { return m_pendingRecord; }
    const std::shared_ptr<qe::CVizObject>& GetClone() const { return m_clone; }

private:
    void SetupImage();

    Widget* m_itemToJournal = nullptr;
    std::string m_pendingRoom;
    std::shared_ptr<qe::CVizObject> m_clone;
    std::string m_pendingRecord;
};
