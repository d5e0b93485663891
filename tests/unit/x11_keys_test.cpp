/*
 * Checks the X11 key handling that needs no display: key names to symbols, a keymap to modifier
 * masks, and text to characters and their symbols. Masks come from the keymap first; a combination
 * is then turned into a mask with them, and the lock variants list the extra bits under which it
 * must also be grabbed. For typing, UTF-8 text is decoded as a whole before its characters are
 * mapped to symbols.
 */
#include "platform/linux/x11_keys.h"

#include <gtest/gtest.h>

#include <algorithm>

// After GoogleTest, whose names X11's macros (None) would rename.
#include <X11/X.h>
#include <X11/keysym.h>
#undef None

namespace x11 = voxlet::platform::x11;
using voxlet::shortcuts::parse_accelerator;

namespace {

TEST(X11Keys, EveryKeyACombinationCanNameHasASymbol) {
    EXPECT_EQ(x11::key_symbol("Space"), XK_space);
    EXPECT_EQ(x11::key_symbol("A"), XK_a) << "letters grab their unshifted key";
    EXPECT_EQ(x11::key_symbol("7"), XK_7);
    EXPECT_EQ(x11::key_symbol("F1"), XK_F1);
    EXPECT_EQ(x11::key_symbol("F35"), XK_F35);
    EXPECT_EQ(x11::key_symbol("ArrowLeft"), XK_Left);
    // XK_Next is X11's name for the Page Down key.
    EXPECT_EQ(x11::key_symbol("PageDown"), XK_Next);
    EXPECT_EQ(x11::key_symbol("/"), XK_slash);
    EXPECT_FALSE(x11::key_symbol("F36"));
    for (const char* text : {"Control+Alt+Space", "Shift+Z", "Command+F24", "Alt+ArrowDown",
                             "Control+Delete", "Alt+Plus", "Control+`", "Control+Enter"}) {
        EXPECT_TRUE(x11::key_symbol(parse_accelerator(text)->key)) << text;
    }
}

// A keymap as X servers ship it: Alt on Mod1, Num Lock on Mod2, AltGr on Mod5, Super on Mod4.
x11::ModifierKeys usual_keymap() {
    x11::ModifierKeys keys;
    keys[ShiftMapIndex] = {XK_Shift_L, XK_Shift_R};
    keys[LockMapIndex] = {XK_Caps_Lock};
    keys[ControlMapIndex] = {XK_Control_L, XK_Control_R};
    keys[Mod1MapIndex] = {XK_Alt_L, XK_Meta_L};
    keys[Mod2MapIndex] = {XK_Num_Lock};
    keys[Mod4MapIndex] = {XK_Super_L, XK_Super_R, XK_Hyper_L};
    keys[Mod5MapIndex] = {XK_ISO_Level3_Shift, XK_Mode_switch};
    return keys;
}

TEST(X11Keys, ModifiersFollowTheKeymap) {
    const auto usual = x11::modifier_masks(usual_keymap());
    EXPECT_EQ(usual.alt, Mod1Mask);
    EXPECT_EQ(usual.num_lock, Mod2Mask);
    EXPECT_EQ(usual.super, Mod4Mask);
    EXPECT_EQ(usual.level3, Mod5Mask) << "AltGr is the third level, not Alt";
    EXPECT_EQ(usual.scroll_lock, 0U);

    auto moved = usual_keymap();
    // This replaces the Alt and Meta entry of Mod1, so the keymap has no Alt key left and Meta on
    // Mod2 has to serve.
    moved[Mod1MapIndex] = {XK_Num_Lock};
    moved[Mod2MapIndex] = {XK_Meta_L};
    moved[Mod3MapIndex] = {XK_Scroll_Lock};
    const auto masks = x11::modifier_masks(moved);
    EXPECT_EQ(masks.alt, Mod2Mask) << "without Alt keys, Meta is Alt";
    EXPECT_EQ(masks.num_lock, Mod1Mask);
    EXPECT_EQ(masks.scroll_lock, Mod3Mask);

    EXPECT_EQ(x11::combination_mask(*parse_accelerator("Control+Alt+Space"), usual),
              ControlMask | Mod1Mask);
    EXPECT_EQ(x11::combination_mask(*parse_accelerator("Command+Shift+A"), usual),
              Mod4Mask | ShiftMask);
    auto without_super = usual_keymap();
    without_super[Mod4MapIndex].clear();
    // With no Super key in the keymap there is no mask at all; dropping the modifier instead would
    // grab the plain A key.
    EXPECT_FALSE(
        x11::combination_mask(*parse_accelerator("Command+A"), x11::modifier_masks(without_super)));
}

TEST(X11Keys, TheCombinationIsGrabbedUnderEveryLockState) {
    auto keys = usual_keymap();
    keys[Mod3MapIndex] = {XK_Scroll_Lock};
    // X matches a grab against the exact modifier state, so Caps Lock, Num Lock and Scroll Lock,
    // on or off, make 2 × 2 × 2 = 8 masks.
    auto variants = x11::lock_variants(x11::modifier_masks(keys));
    // The order of the variants does not matter here; sorting brings them into the ascending order
    // of the expected list.
    std::ranges::sort(variants);
    const std::vector<unsigned> expected{0,
                                         LockMask,
                                         Mod2Mask,
                                         LockMask | Mod2Mask,
                                         Mod3Mask,
                                         LockMask | Mod3Mask,
                                         Mod2Mask | Mod3Mask,
                                         LockMask | Mod2Mask | Mod3Mask};
    EXPECT_EQ(variants, expected);
    // Num Lock and Scroll Lock have no bit in empty masks, so they add no variants, while Caps
    // Lock has its fixed LockMask.
    EXPECT_EQ(x11::lock_variants(x11::ModifierMasks{}), (std::vector<unsigned>{0, LockMask}));
}

TEST(X11Keys, TextBecomesCharactersToType) {
    struct Case {
        std::string text;
        std::u32string typed;
    };
    // The literal is split before the e because a hex escape would otherwise take it as another
    // digit. A carriage return with a line feed becomes one line feed, and so does a lone carriage
    // return, so a line break is typed once.
    const Case cases[] = {
        {"Hi there", U"Hi there"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         U"Grüße €"},
        {"\xE4\xB8\xAD\xE6\x96\x87", U"中文"},
        {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
        {"a\tb\nc", U"a\tb\nc"},
        {"one\r\ntwo\rthree", U"one\ntwo\nthree"},
        {"", U""},
    };
    for (const auto& c : cases) {
        const auto typed = x11::characters_to_type(c.text);
        ASSERT_TRUE(typed) << c.text;
        EXPECT_EQ(std::u32string(typed->begin(), typed->end()), c.typed) << c.text;
    }
    // In order: an embedded NUL, a sequence cut short, an overlong slash, a surrogate, a code
    // point above U+10FFFF and a stray continuation byte. The explicit length of 3 keeps the NUL
    // from ending the string early.
    for (const std::string& bad :
         {std::string("a\0b", 3), std::string("\xC3"), std::string("\xC0\xAF"),
          std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("\x80")}) {
        EXPECT_FALSE(x11::characters_to_type(bad)) << "refused before anything is typed";
    }
}

TEST(X11Keys, EachCharacterHasOneSymbol) {
    EXPECT_EQ(x11::character_symbol(U'\n'), XK_Return);
    EXPECT_EQ(x11::character_symbol(U'\t'), XK_Tab);
    EXPECT_EQ(x11::character_symbol(U'a'), XK_a);
    EXPECT_EQ(x11::character_symbol(U'ß'), XK_ssharp);
    // Characters outside Latin-1 can use their code point plus 0x01000000, so U+20AC gives
    // 0x010020AC.
    EXPECT_EQ(x11::character_symbol(U'€'), 0x010020ACUL);
    EXPECT_EQ(x11::character_symbol(U'\U0001F600'), 0x0101F600UL)
        << "one symbol beyond the Basic Multilingual Plane, not two halves";
}

} // namespace
