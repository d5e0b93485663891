/*
 * Turns a command name and its JSON arguments into one handler call and passes the outcome to the
 * caller's reply. The name is looked up in the table given at construction, and check_arguments
 * compares the JSON with the declared keys. The handler then either runs in place through run_sync
 * or is spawned as a coroutine on the application's executor. Refusals and exceptions leaving a
 * handler become failed results that carry a sentence.
 */
#include "app/command_dispatcher.h"

#include "app/app.h"
#include "app/task_failure.h"

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <exception>

namespace voxlet::app {

namespace {

bool has_type(const nlohmann::json& value, ArgType type) {
    switch (type) {
    case ArgType::Text:
        return value.is_string();
    case ArgType::Boolean:
        return value.is_boolean();
    case ArgType::Object:
        // Arrays pass as Object too, so a handler that needs one or the other must tell them apart
        // itself.
        return value.is_object() || value.is_array();
    }
    return false;
}

std::string_view type_words(ArgType type) {
    switch (type) {
    case ArgType::Text:
        return "text";
    case ArgType::Boolean:
        return "true or false";
    case ArgType::Object:
        return "an object";
    }
    return "a value";
}

} // namespace

Status check_arguments(std::string_view command, const std::vector<ArgSpec>& declared,
                       const nlohmann::json& args) {
    // Stops at the first problem in declaration order; keys nobody declared are ignored.
    for (const auto& argument : declared) {
        const std::string key(argument.key);
        // An explicit null counts as absent: {"key": null} passes for an optional argument and is
        // refused for a required one. The presence test comes before the indexing because a const
        // JSON object must not be indexed with a missing key.
        const bool present = args.is_object() && args.contains(key) && !args[key].is_null();
        if (!present) {
            if (argument.presence == ArgPresence::Optional) {
                continue;
            }
            return fail("The command " + std::string(command) + " needs the argument " + key + ".");
        }
        if (!has_type(args[key], argument.type)) {
            return fail("The argument " + key + " of the command " + std::string(command) +
                        " must be " + std::string(type_words(argument.type)) + ".");
        }
    }
    return {};
}

Result<nlohmann::json> CommandDispatcher::run_sync(std::string_view name,
                                                   const SyncHandler& handler,
                                                   const nlohmann::json& args) {
    try {
        return handler(m_app, args);
    } catch (...) {
        // A bug in one command must not end the process: the page gets its answer, the bug is
        // named on standard error.
        const std::string task = "the command " + std::string(name);
        log_task_failure(task)(std::current_exception());
        return fail(std::string(internal_error_sentence));
    }
}

CommandDispatcher::CommandDispatcher(App& app, std::vector<Command> commands)
    : m_app(app), m_commands(std::move(commands)) {}

void CommandDispatcher::dispatch(std::string_view name, const nlohmann::json& args, Reply reply) {
    const auto command = std::find_if(m_commands.begin(), m_commands.end(),
                                      [&](const Command& c) { return c.name == name; });
    if (command == m_commands.end()) {
        reply(fail("Voxlet does not know the command " + std::string(name) + "."));
        return;
    }
    if (auto checked = check_arguments(name, command->args, args); !checked) {
        reply(checked.error());
        return;
    }
    if (const auto* sync = std::get_if<SyncHandler>(&command->handler)) {
        reply(run_sync(name, *sync, args));
        return;
    }
    const auto& async = std::get<AsyncHandler>(command->handler);
    // The handler takes its arguments by value, so the task has its own copy: dispatch can return,
    // and the caller's JSON can go, before the task ends.
    boost::asio::co_spawn(
        m_app.executor(), async(m_app, args),
        [reply = std::move(reply)](const std::exception_ptr& error, Result<nlohmann::json> answer) {
            if (error) {
                reply(fail(std::string(internal_error_sentence)));
                return;
            }
            reply(std::move(answer));
        });
}

} // namespace voxlet::app
