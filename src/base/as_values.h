#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet {

// The completion token for awaiting an operation's outcome as values (the error code first)
// instead of an exception: expected network and timer outcomes are results, not failures.
inline constexpr auto as_values = boost::asio::as_tuple(boost::asio::use_awaitable);

} // namespace voxlet
