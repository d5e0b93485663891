#pragma once

#include "app/command_dispatcher.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <concepts>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace voxlet::app {

// A command's arguments as one typed value, declared beside the command: `declared()` lists them
// for the dispatcher's check, `decode` reads the checked JSON once (a value that passes the check
// and still cannot be used answers its sentence). A handler takes the decoded value, or nothing
// for a command without arguments, and answers a JSON value or a `Status` (answered as null). A
// handler that uses the application handle takes it as its first parameter; anything else it
// uses, it captures.
template <class Args>
concept CommandArguments = requires(const nlohmann::json& json) {
    { Args::declared() } -> std::same_as<std::vector<ArgSpec>>;
    { Args::decode(json) } -> std::same_as<Result<Args>>;
};

struct NoArguments {
    static std::vector<ArgSpec> declared() { return {}; }
    static Result<NoArguments> decode(const nlohmann::json&) { return NoArguments{}; }
};

namespace typed_command_detail {

template <class Args, class Handler>
decltype(auto) call(Handler& handler, App& app, const Args& args) {
    if constexpr (std::is_same_v<Args, NoArguments>) {
        if constexpr (std::is_invocable_v<Handler&, App&>) {
            return handler(app);
        } else {
            return handler();
        }
    } else if constexpr (std::is_invocable_v<Handler&, App&, const Args&>) {
        return handler(app, args);
    } else {
        return handler(args);
    }
}

inline Result<nlohmann::json> answer(Result<nlohmann::json> value) {
    return value;
}

inline Result<nlohmann::json> answer(const Status& status) {
    if (!status) {
        return status.error();
    }
    return nlohmann::json(nullptr);
}

// A coroutine of its own with the handler and the arguments by value, so both live in its frame
// however long it waits.
template <class Args, class Handler>
boost::asio::awaitable<Result<nlohmann::json>> run_async(Handler handler, App& app,
                                                         nlohmann::json json) {
    auto args = Args::decode(json);
    if (!args) {
        co_return args.error();
    }
    // Awaited into a local: GCC 12 can corrupt a value awaited directly in a co_return.
    auto outcome = co_await call(handler, app, *args);
    co_return answer(std::move(outcome));
}

} // namespace typed_command_detail

// A command that runs on the calling thread.
template <CommandArguments Args = NoArguments, class Handler>
Command sync_command(std::string_view name, Handler handler) {
    return Command{.name = name,
                   .args = Args::declared(),
                   .handler = SyncHandler(
                       [handler = std::move(handler)](
                           App& app, const nlohmann::json& json) mutable -> Result<nlohmann::json> {
                           auto args = Args::decode(json);
                           if (!args) {
                               return args.error();
                           }
                           return typed_command_detail::answer(
                               typed_command_detail::call(handler, app, *args));
                       })};
}

// A command that runs as a task on the runtime; the handler answers an awaitable.
template <CommandArguments Args = NoArguments, class Handler>
Command async_command(std::string_view name, Handler handler) {
    return Command{
        .name = name,
        .args = Args::declared(),
        .handler = AsyncHandler([handler = std::move(handler)](App& app, nlohmann::json json) {
            return typed_command_detail::run_async<Args>(handler, app, std::move(json));
        })};
}

} // namespace voxlet::app
