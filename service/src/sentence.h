#pragma once

#include <boost/assert/source_location.hpp>
#include <boost/system/result.hpp>

#include <stdexcept>
#include <string>

namespace voxlet::service {

// A failure told to the person running the service, as one English sentence.
struct Sentence {
    std::string text;
};

[[noreturn]] inline void throw_exception_from_error(const Sentence& sentence,
                                                    const boost::source_location&) {
    throw std::runtime_error(sentence.text);
}

template <class T> using Result = boost::system::result<T, Sentence>;

} // namespace voxlet::service
