#pragma once

#include "quest/script/CDialogBase.h"

#include <string>

// The confirmation before a profile is deleted: it shows the name; the
// profile list deletes the profile when this dialog closes with OK.
class CDialogProfileDel : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CDialogProfileDel, qe::CDialogBase, "DialogProfileDel")

public:
    CDialogProfileDel() = default;
    CDialogProfileDel(const CDialogProfileDel&) = default;
    ~CDialogProfileDel() override = default;

    void Init(Widget* window) override;
    // "profile_del_name" shows the name (UTF-8).
    void SetProfileName(const std::string& name);

private:
    Widget* m_name = nullptr;
};
