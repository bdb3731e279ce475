#include "core/LineCollator.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/AgendaError.h"

namespace {

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Lines saved in list order mostly differ first in the date or the hour:
// bytes among these decide the order without the collator when the locale's
// rules allow it (see rankPlainBytes).
constexpr std::string_view kPlainBytes = " /0123456789";

// Whether the locale's tailoring maps one of the plain characters, alone or
// within a string (a contraction or a context), otherwise than the root
// collation.
bool TailorsPlainBytes(const USet* tailored) {
    for (const char c : kPlainBytes)
        if (uset_contains(tailored, c)) return true;
    const auto plain = [](UChar u) {
        return u < 0x80 && kPlainBytes.find(static_cast<char>(u)) != std::string_view::npos;
    };
    UChar text[64];
    for (int32_t i = uset_getRangeCount(tailored); i < uset_getItemCount(tailored); ++i) {
        UChar32 first = 0, last = 0;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(tailored, i, &first, &last, text, 64, &status);
        if (U_FAILURE(status) || std::any_of(text, text + length, plain)) return true;
    }
    return false;
}

std::string CollationLocale(const char* icuLocale) {
    std::string id = icuLocale ? icuLocale : uloc_getDefault();
    char variant[32] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getVariant(id.c_str(), variant, sizeof variant, &status);
    // en_US_POSIX orders by code point with case as a primary difference.
    if (id == "C" || id == "c" || id == "POSIX" || std::strcmp(variant, "POSIX") == 0) id.clear();
    return id;
}

}  // namespace

LineCollator::LineCollator(const char* icuLocale) : locale_(CollationLocale(icuLocale)) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale_.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
        if (U_FAILURE(status)) throw AgendaError("Ordre de tri indisponible");
    }
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator_, UCOL_CASE_LEVEL, UCOL_OFF, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);

    // Windows-1252 to UTF-16, one byte at a time (the code page has no multi-byte characters).
    status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &status);
    for (int byte = 0; byte < 256; ++byte) {
        toUnicode_[byte] = static_cast<char16_t>(byte);
        if (U_FAILURE(status)) continue;
        const char in = static_cast<char>(byte);
        UChar out[2] = {};
        UErrorCode one = U_ZERO_ERROR;
        if (ucnv_toUChars(converter, out, 2, &in, 1, &one) == 1 && U_SUCCESS(one)) {
            toUnicode_[byte] = out[0];
        }
    }
    if (converter) ucnv_close(converter);
    rankPlainBytes(locale_);
}

// Gives the plain bytes their rank when each one is a character of its own
// to the collator (the root collation maps them alone, to one element each,
// and the locale does not tailor them) and any two of them differ at the
// primary level. Then two lines whose first different byte is plain, with
// only plain bytes before it, are ordered by that byte whatever follows.
// Otherwise no byte is ranked and ICU decides every pair.
void LineCollator::rankPlainBytes(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator_, &status);
    const bool usable = U_SUCCESS(status) && !TailorsPlainBytes(tailored);
    if (tailored) uset_close(tailored);
    if (!usable) return;

    std::string plain(kPlainBytes);
    std::sort(plain.begin(), plain.end(), [&](char a, char b) {
        return compare({&a, 1}, {&b, 1}) < 0;
    });
    status = U_ZERO_ERROR;
    UCollator* primary = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        if (primary) ucol_close(primary);
        return;
    }
    ucol_setAttribute(primary, UCOL_STRENGTH, UCOL_PRIMARY, &status);
    ucol_setAttribute(primary, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(primary, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    for (std::size_t i = 1; i < plain.size() && U_SUCCESS(status); ++i) {
        const UChar a = static_cast<UChar>(plain[i - 1]), b = static_cast<UChar>(plain[i]);
        if (ucol_strcoll(primary, &a, 1, &b, 1) != UCOL_LESS) status = U_INTERNAL_PROGRAM_ERROR;
    }
    ucol_close(primary);
    if (U_FAILURE(status)) return;
    for (std::size_t i = 0; i < plain.size(); ++i)
        plainRank_[static_cast<unsigned char>(plain[i])] = static_cast<std::uint8_t>(i + 1);
}

LineCollator::~LineCollator() { ucol_close(collator_); }

int LineCollator::compare(std::string_view a, std::string_view b) const {
    if (a == b) return 0;
    // Past a start of equal plain bytes, two different plain bytes decide.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at] && plainByteRank(a[at]) != 0) ++at;
    if (at < common && a[at] != b[at]) {
        const std::uint8_t rankA = plainByteRank(a[at]), rankB = plainByteRank(b[at]);
        if (rankA != 0 && rankB != 0) return rankA < rankB ? -1 : 1;
    }
    if (IsAscii(a) && IsAscii(b)) {
        // ASCII is UTF-8 already: no copy.
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()), &status);
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    thread_local std::u16string wideA, wideB;
    toWide(a, wideA);
    toWide(b, wideB);
    return compareWide(wideA, wideB);
}

int LineCollator::compareWide(std::u16string_view a, std::u16string_view b) const {
    const UCollationResult result =
        ucol_strcoll(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                     static_cast<int32_t>(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void LineCollator::toWide(std::string_view line, std::u16string& wide) const {
    wide.resize(line.size());
    char16_t* out = wide.data();
    for (const char c : line) *out++ = toUnicode_[static_cast<unsigned char>(c)];
}

void LineCollator::appendSortKey(std::string_view line, std::string& keys) const {
    thread_local std::u16string wide;
    toWide(line, wide);
    const std::size_t start = keys.size();
    std::size_t room = line.size() * 3 + 16;
    for (;;) {
        keys.resize(start + room);
        const int32_t needed = ucol_getSortKey(
            collator_, wide.data(), static_cast<int32_t>(wide.size()),
            reinterpret_cast<uint8_t*>(keys.data() + start), static_cast<int32_t>(room));
        if (static_cast<std::size_t>(needed) <= room) {
            keys.resize(start + static_cast<std::size_t>(needed));
            return;
        }
        room = static_cast<std::size_t>(needed);
    }
}
