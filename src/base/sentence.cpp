/*
 * Makes reading the value of a failed Result throw a logic_error carrying the failure's sentence;
 * Boost finds the function through Sentence's namespace.
 */
#include "base/sentence.h"

#include <stdexcept>

namespace voxlet {

void throw_exception_from_error(const Sentence& sentence, const boost::source_location&) {
    throw std::logic_error("read the value of a failed result: " + sentence.text());
}

} // namespace voxlet
