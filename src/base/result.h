#pragma once

#include "base/sentence.h"

#include <boost/system/result.hpp>

namespace voxlet {

// A value or the sentence that says why there is none.
template <typename T> using Result = boost::system::result<T, Sentence>;

// Success without a value, or the sentence that says what failed.
using Status = Result<void>;

inline Sentence fail(std::string text) {
    return Sentence(std::move(text));
}

} // namespace voxlet
