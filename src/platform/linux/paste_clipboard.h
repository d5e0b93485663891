#pragma once

#include "base/result.h"

#include <chrono>
#include <string>

namespace voxlet::platform {

// The clipboard lent for one paste into another program: what the person has on it is kept
// aside, the text is offered in its place, and once a program has taken the text the person's
// own contents go back.
class PasteClipboard {
public:
    virtual ~PasteClipboard() = default;
    // Keeps the clipboard's contents aside and offers `text` instead.
    virtual Status lend(const std::string& text) = 0;
    // Waits up to `limit` for a program to take the lent text, then puts the kept contents back;
    // true when the text was taken.
    virtual bool give_back_once_taken(std::chrono::milliseconds limit) = 0;
};

} // namespace voxlet::platform
