#pragma once

#include "base/result.h"

#include <boost/assert/source_location.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace voxlet::platform {

// An opaque handle of a top-level window of another program (0 is none).
using WindowHandle = std::uint64_t;

// How much of a text reached the window when typing it failed.
enum class TypedPart {
    Nothing, // refused or failed before the first key: the window holds none of the text
    Some,    // failed after keys were sent: the window may hold the beginning of the text
};

// Why a text was not typed whole, and whether some of it was typed all the same.
class TypingFailure {
public:
    TypingFailure() = default;
    // A failure that is only a sentence typed nothing, so `return fail(...)` means that.
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    TypingFailure(Sentence reason, TypedPart typed = TypedPart::Nothing)
        : m_reason(std::move(reason)), m_typed(typed) {}

    [[nodiscard]] const Sentence& reason() const { return m_reason; }
    [[nodiscard]] const std::string& text() const { return m_reason.text(); }
    [[nodiscard]] TypedPart typed() const { return m_typed; }
    bool operator==(const TypingFailure&) const = default;

private:
    Sentence m_reason;
    TypedPart m_typed = TypedPart::Nothing;
};

// Lets TypingResult::value() throw when a bug reads the value of a failure.
[[noreturn]] inline void throw_exception_from_error(const TypingFailure& failure,
                                                    const boost::source_location& location) {
    voxlet::throw_exception_from_error(failure.reason(), location);
}

// The whole text typed, or why not and how much of it arrived.
using TypingResult = boost::system::result<void, TypingFailure>;

// Typing into the focused program and finding which window has the keyboard focus.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual std::optional<WindowHandle> focused_window() = 0;
    // Types `text` (UTF-8) into whatever has the keyboard focus now. Decides before the first key
    // whether the whole text can be typed and refuses it otherwise (TypedPart::Nothing); a
    // failure after the first key says TypedPart::Some, so no caller claims a text arrived whole
    // when only its beginning did.
    virtual TypingResult type_text(const std::string& text) = 0;
};

} // namespace voxlet::platform
