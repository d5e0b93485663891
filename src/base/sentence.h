#pragma once

#include <boost/assert/source_location.hpp>

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

namespace voxlet {

// A failure that can reach the user: one complete English sentence, made where the failure happens
// and passed up unchanged.
class Sentence {
public:
    Sentence() = default;
    // Only text converts, so a result of a path or a JSON value never mistakes its value for a
    // failure. The requires-clause keeps a Sentence away from this constructor, which clang-tidy 14
    // does not see.
    template <typename S>
    requires std::same_as<std::remove_cvref_t<S>, std::string> ||
        std::is_convertible_v<S, const char*>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    explicit Sentence(S&& text) : m_text(std::forward<S>(text)) {}

    [[nodiscard]] const std::string& text() const { return m_text; }
    bool operator==(const Sentence&) const = default;

private:
    std::string m_text;
};

// Lets boost::system::result<T, Sentence>::value() throw when a bug reads the value of a failure.
[[noreturn]] void throw_exception_from_error(const Sentence& sentence,
                                             const boost::source_location& location);

} // namespace voxlet
