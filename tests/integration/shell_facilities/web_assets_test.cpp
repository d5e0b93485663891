/*
 * Checks the files embedded in the program against the front-end build on disk, then the lookup by
 * path, the media types and the icons. The embedded files are stored compressed, so their content
 * is compared after decompress().
 */
#include "platform/web/embedded_files.h"
#include "platform/web/web_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace voxlet::platform;

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(WebAssets, EveryFileOfTheFrontEndBuildIsEmbeddedUnchanged) {
    const std::filesystem::path dist = VOXLET_UI_DIST;
    std::size_t on_disk = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        on_disk += entry.is_regular_file() ? 1 : 0;
    }
    const auto files = embedded_web_files();
    // Equal counts rule out a build file that was left out, which the loop over the embedded files
    // alone would not notice.
    ASSERT_EQ(files.size(), on_disk);
    for (const auto& file : files) {
        const auto content = decompress(file);
        ASSERT_TRUE(content) << file.path;
        // substr(1) drops the leading slash; joined with an absolute path, `dist` would be
        // discarded.
        EXPECT_EQ(*content, read_file(dist / std::string(file.path.substr(1)))) << file.path;
        // The 16 bytes leave room for small files that grow when compressed.
        EXPECT_LT(file.compressed.size(), file.size + 16) << file.path;
    }
}

TEST(WebAssets, PathsAreLookedUpExactly) {
    const auto files = embedded_web_files();
    const auto index = find_web_asset(files, "/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
    EXPECT_NE(index->content.find("<div id=\"root\">"), std::string::npos);

    // A folder and a name without its leading slash count as missing too.
    for (const auto* missing : {"/nothing.js", "/../CMakeLists.txt", "/assets", "index.html"}) {
        EXPECT_FALSE(find_web_asset(files, missing)) << missing;
    }
}

TEST(WebAssets, MediaTypesFollowTheExtension) {
    EXPECT_EQ(mime_type_for("/assets/index-x.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(mime_type_for("/assets/index-x.css"), "text/css; charset=utf-8");
    EXPECT_EQ(mime_type_for("/logo.svg"), "image/svg+xml");
    EXPECT_EQ(mime_type_for("/data.bin"), "application/octet-stream");
}

TEST(WebAssets, IconsAreEmbedded) {
    ASSERT_EQ(embedded_icons().size(), 3u);
    for (const auto& icon : embedded_icons()) {
        const auto png = decompress(icon);
        ASSERT_TRUE(png) << icon.path;
        // A PNG file starts with one non-letter byte, followed by these three letters.
        EXPECT_EQ(png->substr(1, 3), "PNG") << icon.path;
    }
}
