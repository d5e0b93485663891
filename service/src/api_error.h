#pragma once

#include <boost/assert/source_location.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/system/result.hpp>

#include <stdexcept>
#include <string>

namespace voxlet::service {

// An error reply of the service API: the HTTP status, the `error` code and the
// `error_description` sentence that clients show to the person unchanged.
struct ApiError {
    boost::beast::http::status status;
    std::string error;
    std::string description;
};

[[noreturn]] inline void throw_exception_from_error(const ApiError& error,
                                                    const boost::source_location&) {
    throw std::runtime_error(error.description);
}

template <class T> using ApiResult = boost::system::result<T, ApiError>;

} // namespace voxlet::service
