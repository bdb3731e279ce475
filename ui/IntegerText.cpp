/*
 * Parses in one pass from left to right: blanks, sign, base prefix, then digits. The magnitude is
 * read unsigned in 64 bits and the sign applied last, after the range check.
 */
#include "ui/IntegerText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

// For example "  -$1F" gives -31, "0x10" gives 16 and "010" gives 10, as a leading zero alone does
// not change the base.
std::optional<std::int32_t> ReadInteger(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // The digits only: from_chars takes no sign for an unsigned type and no
    // prefix, both read above.
    const QString digits = text.mid(i);
    if (std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    const std::string ascii = digits.toStdString();
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, base);
    // Refuses an empty rest ("", "-", "$"), a second sign and anything after the digits, a
    // trailing blank included.
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::uint64_t limit =
        negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1
                 : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (value > limit) return std::nullopt;
    // Negated in 64 bits, since 2147483648 does not fit in 32.
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value));
}
