#pragma once

#include "program/application.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

namespace voxlet::program {

// The whole state for the page's first load and resynchronisation. Each member is read under its
// own lock; the view is not an atomic picture of all of them.
boost::asio::awaitable<nlohmann::json> state_view(Application& application);

} // namespace voxlet::program
