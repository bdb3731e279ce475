#include <gtest/gtest.h>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "core/LineCollator.h"
#include "tests/support/TestLists.h"

namespace {

// ICU alone on the two lines, without the byte fast path.
int IcuOrder(const LineCollator& collator, const std::string& a, const std::string& b) {
    std::u16string wideA, wideB;
    collator.toWide(a, wideA);
    collator.toWide(b, wideB);
    return collator.compareWide(wideA, wideB);
}

// Lines that share a date-like start and part from one another anywhere:
// in the digits, at a blank, after a letter, an accent or a control byte.
std::vector<std::string> NearLines(std::mt19937& random) {
    const char raw[] = " /0123456789 /0123456789HhVvaAeE\xE9\xC9\x9C\xDF-.\x01\t";
    const std::string alphabet(raw, sizeof raw - 1);
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i) {
        std::string line = i % 3 == 0 ? "26/12/1" : "";
        const int length = static_cast<int>(random() % 14);
        for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    return lines;
}

constexpr const char* kLocales[] = {
    "fr", "", "da", "en_US_POSIX", "de@collation=phonebook", "en@colReorder=digit-punct-space"};

}  // namespace

TEST(LineCollator, FastPathOrdersEveryPairAsIcuDoes) {
    std::mt19937 random(7);
    for (const char* locale : kLocales) {
        const LineCollator collator(locale);
        const std::vector<std::string> lines = NearLines(random);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& a = lines[i - 1];
            const std::string& b = lines[i];
            ASSERT_EQ(collator.compare(a, b), IcuOrder(collator, a, b)) << locale << " " << i;
            ASSERT_EQ(collator.compare(b, a), IcuOrder(collator, b, a)) << locale << " " << i;
        }
    }
}

TEST(LineCollator, PlainBytesFollowTheLocaleOrder) {
    const LineCollator french("fr");
    EXPECT_LT(french.plainByteRank(' '), french.plainByteRank('/'));
    EXPECT_LT(french.plainByteRank('/'), french.plainByteRank('0'));
    EXPECT_LT(french.plainByteRank('0'), french.plainByteRank('9'));
    EXPECT_EQ(french.plainByteRank('H'), 0);
    EXPECT_EQ(french.plainByteRank('\xE9'), 0);
    // A locale that puts digits first ranks them first.
    const LineCollator digitsFirst("en@colReorder=digit-punct-space");
    EXPECT_LT(digitsFirst.plainByteRank('9'), digitsFirst.plainByteRank('/'));
    EXPECT_LT(digitsFirst.plainByteRank('/'), digitsFirst.plainByteRank(' '));
}

// The fast path trusts that the root collation maps the plain characters
// alone; a tailoring that touches one of them turns the fast path off.
// Root's own contractions after a noncharacter (U+FDD0-U+FDEF, index
// boundaries) cannot occur in a Windows-1252 line.
TEST(LineCollator, RootMapsThePlainCharactersAlone) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* root = ucol_open("", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    USet* contractions = uset_openEmpty();
    USet* expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(root, contractions, expansions, true, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (const char c : std::string(" /0123456789")) {
        EXPECT_FALSE(uset_contains(expansions, c)) << c;
        for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
            UChar32 first = 0, last = 0;
            UChar text[64];
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int32_t length =
                uset_getItem(contractions, i, &first, &last, text, 64, &itemStatus);
            ASSERT_TRUE(U_SUCCESS(itemStatus));
            const auto nonCharacter = [](UChar u) { return u >= 0xFDD0 && u <= 0xFDEF; };
            if (length == 0) {
                EXPECT_FALSE(first <= c && c <= last) << c;
            } else if (std::none_of(text, text + length, nonCharacter)) {
                EXPECT_EQ(std::count(text, text + length, static_cast<UChar>(c)), 0) << c;
            }
        }
    }
    uset_close(contractions);
    uset_close(expansions);
    ucol_close(root);
}

// A file in list order keeps its lines where they are; the same lines in
// another order are sorted into the same list; of lines equal under the
// collation (case, or the same bytes) the first one in the file stays.
TEST(LineCollator, LoadInOrderAndShuffledGiveTheSameList) {
    std::mt19937 random(11);
    for (const char* locale : kLocales) {
        Lines input = NearLines(random);
        for (int day = 10; day < 20; ++day)
            for (const char* rest :
                 {"  7H  Dentiste", " 10H  dentiste", " 10H  DENTISTE", "  8HV Cours"})
                input.push_back("26/12/" + std::to_string(day) + rest);
        AgendaList oneByOne(locale);
        for (const std::string& line : input) oneByOne.add(line);
        const Lines expected = ListLines(oneByOne);
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), "26/12/15 10H  dentiste") !=
                    expected.end())
            << locale;

        AgendaList fromFileOrder(locale);
        fromFileOrder.addAll(input);
        EXPECT_EQ(ListLines(fromFileOrder), expected) << locale;

        // In list order with every line repeated, in capitals where the
        // locale takes them as equal (Danish "aa" is no "aA").
        Lines ordered;
        for (const std::string& line : expected) {
            ordered.push_back(line);
            std::string upper = line;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            ordered.push_back(oneByOne.compare(line, upper) == 0 ? upper : line);
        }
        AgendaList inOrder(locale);
        inOrder.addAll(ordered);
        EXPECT_EQ(ListLines(inOrder), expected) << locale;
    }
}
