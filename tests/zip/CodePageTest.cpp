/*
 * Checks the conversions between archive name bytes and text for code pages 932 and 65001.
 * DecodeBytes is read through ToUtf8 and compared with expected UTF-8, EncodeText is fed text
 * built by FromUtf8, and IsValidInCodePage tells whether every byte decodes. Each table row
 * becomes one parameterised case, named by the CaseName generator.
 */
#include "ZipTestSupport.h"

struct DecodeCase {
    const char* label;
    std::string bytes;
    unsigned codePage;
    std::string expectedUtf8;
    // Makes gtest print only the label, not the raw byte strings of the case.
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesToTheExpectedText) {
    const auto& c = GetParam();
    // Comparing in UTF-8 lets each expectation be written as a plain literal.
    EXPECT_EQ(ToUtf8(DecodeBytes(c.bytes, c.codePage)), c.expectedUtf8);
}

// A lone lead byte at the end keeps the 'a' before it and yields one character. In broken UTF-8,
// the cut sequence before 'z' gives one replacement, not one per byte, and 0xFF gives another.
// Empty input decodes to empty output.
INSTANTIATE_TEST_SUITE_P(
    CodePages, DecodeTest,
    ::testing::Values(
        DecodeCase{"Cp932Kanji", "\x93\xFA\x96\x7B", 932, "日本"},
        // Second bytes 0x5C stay inside their characters.
        DecodeCase{"Cp932TrailBackslash", "\x83\x5C\x83\x74\x83\x67/\x95\x5C.txt", 932, "ソフト/表.txt"},
        DecodeCase{"Utf8Kanji", "\xE6\x97\xA5\xE6\x9C\xAC", 65001, "日本"},
        DecodeCase{"Cp932BadTrail", "a\x81", 932, "a\xE3\x83\xBB"},
        DecodeCase{"Utf8Broken", "a\xE6\x97z\xFF", 65001, "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
        DecodeCase{"Empty", "", 932, ""}),
    CaseName());

TEST(EncodeTest, RoundTripsAndReplacesWhatCp932Lacks) {
    EXPECT_EQ(EncodeText(FromUtf8("日本"), 932), "\x93\xFA\x96\x7B");
    EXPECT_EQ(EncodeText(FromUtf8("日本"), 65001), "\xE6\x97\xA5\xE6\x9C\xAC");
    // U+00E9 (é) has no form in code page 932; U+00A5 (¥) must not become '\'.
    EXPECT_EQ(EncodeText(FromUtf8("caf\xC3\xA9"), 932), "caf?");
    // The ¥ case would fail if the encoder fell back to the byte that some fonts draw as a yen
    // sign.
    EXPECT_EQ(EncodeText(FromUtf8("\xC2\xA5"), 932), "?");
}

// Bytes that do not decode would give a name with replacement characters.
struct ValidityCase {
    const char* label;
    std::string bytes;
    unsigned codePage;
    // True only when every byte of the name decodes in the code page.
    bool valid;
    friend void PrintTo(const ValidityCase& c, std::ostream* out) { *out << c.label; }
};

class ValidityTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ValidityTest, TellsWhetherEveryByteDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(IsValidInCodePage(c.bytes, c.codePage), c.valid);
}

// Single-byte half-width kana and an empty name are valid. A lead byte with no trail, or a trail
// below the allowed range, is invalid. In 65001, overlong and surrogate forms are refused, as is
// the other encoding's bytes read in the wrong code page.
INSTANTIATE_TEST_SUITE_P(
    CodePages, ValidityTest,
    ::testing::Values(
        ValidityCase{"Cp932Kanji", "\x93\xFA\x96\x7B/a.txt", 932, true},
        ValidityCase{"Cp932TrailBackslash", "\x83\x5C\x83\x74\x83\x67", 932, true},
        ValidityCase{"Cp932HalfWidthKana", "\xB1\xB2", 932, true}, ValidityCase{"Empty", "", 932, true},
        ValidityCase{"Cp932LeadAtTheEnd", "a\x81", 932, false},
        ValidityCase{"Cp932TrailOutOfRange", "\x81\x20", 932, false},
        // UTF-8 written without its flag, as Info-ZIP does without a UTF-8 locale.
        ValidityCase{"Utf8ReadAsCp932", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF", 932, false},
        ValidityCase{"Utf8Kanji", "\xE6\x97\xA5\xE6\x9C\xAC", 65001, true},
        ValidityCase{"Utf8Cut", "a\xE6\x97z", 65001, false}, ValidityCase{"Utf8Overlong", "\xC0\x80", 65001, false},
        ValidityCase{"Utf8Surrogate", "\xED\xA0\x80", 65001, false},
        ValidityCase{"Cp932ReadAsUtf8", "\x93\xFA\x96\x7B", 65001, false}),
    CaseName());
