#pragma once

// Font files for the text tests: the Debian fonts installed by scripts/deps, and a small
// bitmap font made for the tests.

#include <string>

namespace KesTest {

/// DejaVu Sans (fonts-dejavu-core): outlines, a Unicode map and a kerning table (A-V kerns).
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
/// League Spartan Bold (fonts-league-spartan): an OpenType (CFF) display face.
inline const std::string kLeagueSpartanBold = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf";
/// Lohit Devanagari (fonts-lohit-deva): OpenType Devanagari shaping (conjuncts, reordering).
inline const std::string kDevanagariFont = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
/// Noto Color Emoji (fonts-noto-color-emoji): colour bitmap strikes of one size (109 pixels)
/// and no outlines.
inline const std::string kColorEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
/// An 8-pixel bitmap-only font (1-bit rows): "A" is an 8 × 8 box with ink in its top four
/// rows, "B" one with ink in its left four columns; both advance 8 pixels.
inline const std::string kTinyBitmapFont = std::string(KES_TEST_DATA_DIR) + "/fonts/tiny8.bdf";
/// A small TrueType font whose "A" has a box about 18900 pixels wide at 12 pixels (found by
/// fuzzing the font loader).
inline const std::string kHugeBoxFont = std::string(KES_TEST_DATA_DIR) + "/fonts/hugebox.ttf";

} // namespace KesTest
