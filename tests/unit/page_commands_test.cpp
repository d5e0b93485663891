#include "program/commands.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The names in the page's command list (`COMMANDS = [ … ]` in ui/src/commands.ts).
std::set<std::string> page_command_names() {
    std::ifstream file(VOXLET_PAGE_COMMANDS_FILE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const auto start = source.find("COMMANDS = [");
    const auto end = source.find(']', start);
    EXPECT_NE(start, std::string::npos) << "no command list in " << VOXLET_PAGE_COMMANDS_FILE;
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    const std::string list = source.substr(start, end - start);
    const std::regex quoted("\"([^\"]*)\"");
    std::set<std::string> names;
    for (std::sregex_iterator it(list.begin(), list.end(), quoted), last; it != last; ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

// The page's names are type-checked against its own list, so this is what keeps a renamed,
// added or removed command from reaching the page only as "does not know the command".
TEST(PageCommands, ThePageDeclaresExactlyTheCoresCommands) {
    voxlet::testing::TestApp t;
    ASSERT_TRUE(t.compose());
    std::set<std::string> core;
    for (const auto& command : voxlet::program::application_commands(*t.composed)) {
        core.emplace(command.name);
    }
    EXPECT_EQ(page_command_names(), core);
}

} // namespace
