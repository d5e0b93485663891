#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>
#include <variant>
#include <vector>

namespace voxlet::app {

class App;

enum class ArgType { Text, Boolean, Object };
enum class ArgPresence { Required, Optional };

struct ArgSpec {
    std::string_view key;
    ArgType type;
    ArgPresence presence = ArgPresence::Required;
};

// Sync handlers run on the thread that delivers the call and must not wait on the network; async
// handlers run as tasks on the runtime.
using SyncHandler = std::function<Result<nlohmann::json>(App&, const nlohmann::json& args)>;
using AsyncHandler =
    std::function<boost::asio::awaitable<Result<nlohmann::json>>(App&, nlohmann::json args)>;

struct Command {
    std::string_view name;
    std::vector<ArgSpec> args;
    std::variant<SyncHandler, AsyncHandler> handler;
};

using Reply = std::function<void(Result<nlohmann::json>)>;

// Routes a command by its exact name, refuses missing or mistyped arguments before the handler
// runs, and answers through `reply`: at once for sync commands, from a runtime thread for async
// ones.
class CommandDispatcher {
public:
    CommandDispatcher(App& app, std::vector<Command> commands);

    void dispatch(std::string_view name, const nlohmann::json& args, Reply reply);

private:
    Result<nlohmann::json> run_sync(std::string_view name, const SyncHandler& handler,
                                    const nlohmann::json& args);

    App& m_app;
    std::vector<Command> m_commands;
};

// Checks `args` against the declared arguments; the sentence names the command and the argument.
Status check_arguments(std::string_view command, const std::vector<ArgSpec>& declared,
                       const nlohmann::json& args);

} // namespace voxlet::app
