/*
 * Checks conversion between Windows-1252 and UTF-8 in both directions, including bytes and
 * characters with no counterpart, and the reading of date and time through a replaceable clock.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/Encoding.h"
#include "tests/support/FixedClock.h"

TEST(Encoding, Cp1252ToUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("\xE9t\xE9 \x80 \x9C"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\x93");
    EXPECT_EQ(Cp1252ToUtf8(""), "");
    EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    // Longer than the first guess at the UTF-8's size, and than ICU's pivot.
    std::string euros;
    for (int i = 0; i < 100000; ++i) euros += "\x80";
    const std::string utf8 = Cp1252ToUtf8(euros + "\xE9");
    // Each euro sign takes 3 bytes and the accented letter 2: 100000 * 3 + 2 = 300002. The last
    // five bytes show that the end was not cut.
    EXPECT_EQ(utf8.size(), 300002u);
    EXPECT_EQ(utf8.substr(299997), "\xE2\x82\xAC\xC3\xA9");
}

// The final \xC2 is a defined character, there to show that only the five bytes are treated
// specially.
TEST(Encoding, TheFiveUndefinedBytesShownOrKept) {
    const std::string undefined = "a\x81\x8D\x8F\x90\x9D\xC2";
    // Shown or written out: the replacement character, never a control.
    EXPECT_EQ(Cp1252ToUtf8(undefined),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\x82");
    // Kept: the same bytes come back.
    const std::string kept = Cp1252ToUtf8(undefined, UndefinedBytes::Kept);
    EXPECT_EQ(kept, "a\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC3\x82");
    EXPECT_EQ(Utf8ToCp1252(kept), undefined);
    // With Kept, all bytes from 1 to 255 survive the round trip.
    std::string every;
    for (int byte = 1; byte < 0x100; ++byte) every += static_cast<char>(byte);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(every, UndefinedBytes::Kept)), every);
}

// One question mark stands for a whole character, not for each of its bytes: the four-byte one
// gives a single "?".
TEST(Encoding, Utf8ToCp1252WithQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), "\xE9t\xE9 \x80");
    EXPECT_EQ(Utf8ToCp1252("\xE6\x97\xA5\xE6\x9C\xAC"), "??");
    EXPECT_EQ(Utf8ToCp1252("a\xF0\x9F\x98\x80"
                           "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp1252("a\xFF"
                           "b"),
              "a?b");  // not UTF-8
    for (int byte = 0x20; byte < 0x100; ++byte) {
        // By default these five become the replacement character, which has no way back to the
        // original byte.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) continue;
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << byte;
    }
}

TEST(Clock, FixedClockGivesDateAndTimeOfDay) {
    FixedClock clock;
    clock.set(2003, 3, 15, 14, 30, 15, 250);
    // The pointer refers to a local object, so it has to be reset before the test ends. The checks
    // between are EXPECTs, which carry on after a failure and so reach the reset.
    SetCurrentClock(&clock);
    EXPECT_EQ(Today(), BuildDate(2003, 3, 15));
    // 14:30:15.250 is 52215250 milliseconds after midnight; the fraction of a day is inexact,
    // hence the tolerance.
    EXPECT_NEAR(TimeOfDayNow() * 86400000.0, 52215250.0, 0.01);
    SetCurrentClock(nullptr);
    EXPECT_NE(&CurrentClock(), &clock);
}
