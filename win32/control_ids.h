#pragma once

#include "window_layout.h"

#include <string_view>

// The window's controls by their control identifiers, which Windows gives a
// child window in place of a name: the window finds its controls by them, and
// a tool that reads the window from another process (the tests' window
// driver) names them by this table.
namespace fondrest::win32 {

struct ControlId {
    const layout::Control* control;
    int id;
};

// None is IDOK (1) or IDCANCEL (2): the dialog keys send those, and they
// must press nothing.
inline constexpr ControlId kControlIds[] = {
    {&layout::Label4, 101},          {&layout::Label5, 102},     {&layout::Label6, 111},
    {&layout::Label2, 112},          {&layout::Label3, 113},     {&layout::Label7, 114},
    {&layout::Label8, 115},          {&layout::Label9, 116},     {&layout::LabelerrorCount, 117},
    {&layout::Label13, 118},         {&layout::ProgressBar1, 119}, {&layout::Label11, 121},
    {&layout::Button1, 122},         {&layout::Button4, 123},    {&layout::Edit4, 124},
    {&layout::LMDMemo001, 131},      {&layout::LMDMemo002, 132}, {&layout::LMDMemo003, 133},
    {&layout::LMDMemo004, 134},      {&layout::LMDMemo2, 135},   {&layout::Button3, 136},
    {&layout::Button2, 137},         {&layout::Button5, 138},    {&layout::LN1lb, 139},
    {&layout::LN2lb, 140},           {&layout::Panel1, 141},
};

constexpr int idOf(const layout::Control& control)
{
    for (const ControlId& c : kControlIds) {
        if (c.control == &control)
            return c.id;
    }
    return 0;
}

// The control's name for an identifier; empty for one that is not ours.
constexpr std::string_view nameOf(int id)
{
    for (const ControlId& c : kControlIds) {
        if (c.id == id)
            return c.control->name;
    }
    return {};
}

} // namespace fondrest::win32
