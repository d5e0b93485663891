/*
 * Checks which keys, with which modifiers, type a character in a given keyboard layout. Each row
 * of a table names a layout, a character and the expected stroke, and one parameterised test looks
 * the character up and compares. Keys are evdev codes, which name a position by its US letter and
 * not by what the layout prints there. A separate test covers a layout name that cannot be loaded.
 */
#include "platform/linux/layout_keys.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <ostream>

namespace voxlet::testing {
namespace {

using platform::KeyStroke;
using platform::LayoutKeys;
using platform::LayoutName;

} // namespace
} // namespace voxlet::testing

namespace voxlet::platform {
// Readable in a failure: "16 with 100".
void PrintTo(const KeyStroke& stroke, std::ostream* out) {
    *out << stroke.key;
    // Modifiers follow in their stored order: the German em dash prints as "53 with 42 with 100".
    // The function stands in the namespace of KeyStroke because GoogleTest finds it through the
    // argument's type.
    for (const auto modifier : stroke.modifiers) {
        *out << " with " << modifier;
    }
}
} // namespace voxlet::platform

namespace voxlet::testing {
namespace {

constexpr std::uint32_t shift = KEY_LEFTSHIFT;
constexpr std::uint32_t altgr = KEY_RIGHTALT;

// An empty `keys` means that the layout cannot type the character, which differs from a stroke
// without modifiers. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct LayoutCase {
    const char* name;
    const char* layout;
    char32_t character;
    std::optional<KeyStroke> keys;
};

class LayoutKeysOf : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutKeysOf, TheKeysThatTypeTheCharacterInThatLayout) {
    const auto layout = LayoutKeys::create(LayoutName{.layout = GetParam().layout, .variant = {}});
    ASSERT_TRUE(layout) << layout.error().text();
    EXPECT_EQ(layout->keys_of(GetParam().character), GetParam().keys);
}

// KEY_Y for a German z is no slip: the key at the US Y position types z there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutKeysOf,
    ::testing::Values(
        LayoutCase{"us_plain_letter", "us", U'z', KeyStroke{KEY_Z, {}}},
        LayoutCase{"us_capital_with_shift", "us", U'H', KeyStroke{KEY_H, {shift}}},
        LayoutCase{"us_symbol_with_shift", "us", U'@', KeyStroke{KEY_2, {shift}}},
        LayoutCase{"us_line_feed_is_return", "us", U'\n', KeyStroke{KEY_ENTER, {}}},
        LayoutCase{"us_tab", "us", U'\t', KeyStroke{KEY_TAB, {}}},
        LayoutCase{"us_has_no_umlaut", "us", U'\u00e4', std::nullopt},
        // Only a Euro key past the keys X11 programs read has it.
        LayoutCase{"us_has_no_euro", "us", U'\u20ac', std::nullopt},
        LayoutCase{"de_z_and_y_swapped", "de", U'z', KeyStroke{KEY_Y, {}}},
        LayoutCase{"de_umlaut_on_its_key", "de", U'\u00e4', KeyStroke{KEY_APOSTROPHE, {}}},
        LayoutCase{"de_capital_umlaut", "de", U'\u00c4', KeyStroke{KEY_APOSTROPHE, {shift}}},
        LayoutCase{"de_sharp_s", "de", U'\u00df', KeyStroke{KEY_MINUS, {}}},
        LayoutCase{"de_at_with_altgr", "de", U'@', KeyStroke{KEY_Q, {altgr}}},
        LayoutCase{"de_euro_as_its_legacy_symbol", "de", U'\u20ac', KeyStroke{KEY_E, {altgr}}},
        LayoutCase{"de_em_dash_with_shift_and_altgr", "de", U'\u2014',
                   KeyStroke{KEY_SLASH, {shift, altgr}}},
        // A dead key types nothing by itself, so its character has no key.
        LayoutCase{"de_circumflex_is_only_dead", "de", U'^', std::nullopt},
        LayoutCase{"no_layout_has_cjk", "de", U'\u4e2d', std::nullopt}),
    [](const ::testing::TestParamInfo<LayoutCase>& c) { return std::string(c.param.name); });

TEST(LayoutKeysCreate, AnUnknownLayoutSaysSo) {
    const auto layout = LayoutKeys::create(LayoutName{.layout = "no-such-layout", .variant = {}});
    // The layout must be refused, not replaced by a default one, and the error must name it.
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error().text(),
              "The keyboard layout no-such-layout is unknown on this machine.");
}

} // namespace
} // namespace voxlet::testing
