/*
 * Builds a record line from an occurrence in steps: TimedSlot or AllDaySlot chooses the day and
 * hour, EventText makes one line of UTF-8 text, and RecordLine converts it to Windows-1252 for
 * Cp1252RecordLine to lay out. Text already converted can go straight to Cp1252RecordLine, which
 * also refuses dates a record cannot hold.
 */
#include "interchange/OccurrenceLine.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "core/AgendaError.h"
#include "core/AgendaLines.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"

RecordSlot TimedSlot(int year, int month, int day, int hour, int minute) {
    // Only 00:00 moves: 1 March 2024 at 00:00 becomes 29 February 24H, while 00:30 keeps its day
    // with hour 0. Going through day numbers carries the step back over months and years.
    if (hour != 0 || minute != 0) return {year, month, day, hour, minute};
    const CivilDate before = CivilFromDays(DaysFromCivil(year, month, day) - 1);
    return {static_cast<int>(before.year), before.month, before.day, 24, 0};
}

RecordSlot AllDaySlot(int year, int month, int day) { return {year, month, day, 7, 0}; }

namespace {

// Composed accents: "e" and a combining acute become "é", which Windows-1252
// holds, where the decomposed pair would become "e?".
std::string Composed(std::string text) {
    // Pure ASCII has nothing to compose, so most plain text skips ICU's conversions. When ICU
    // fails further down, the text comes back as it was.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    if (nfc->isNormalized(wide, status) || U_FAILURE(status)) return text;
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = nfc->normalize(wide, status);
    if (U_FAILURE(status)) return text;
    std::string result;
    composed.toUTF8String(result);
    return result;
}

}  // namespace

std::string EventText(std::string_view summary, std::string_view location) {
    std::string text(summary);
    if (!location.empty()) {
        if (!text.empty()) text += ' ';
        text += '(';
        text += location;
        text += ')';
    }
    if (text.empty()) text = "(sans titre)";
    // A CR LF pair is one break, so one blank.
    std::string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        // Bytes from 0x80 up are copied untouched, which keeps UTF-8 sequences whole. A CR without
        // its LF becomes a blank here.
        flat += (c < 0x20 || c == 0x7F) ? ' ' : text[i];
    }
    return Composed(std::move(flat));
}

std::optional<std::string> RecordLine(const RecordSlot& slot, std::string_view utf8Text) {
    return Cp1252RecordLine(slot, Utf8ToCp1252(utf8Text));
}

std::optional<std::string> Cp1252RecordLine(const RecordSlot& slot, std::string_view text) {
    // Checked before the casts below, which would wrap a negative year. It also refuses 1 January
    // of year 1 at midnight, which TimedSlot moves into year 0.
    if (slot.year < 1 || slot.year > 9999) return std::nullopt;
    try {
        // Called only for its exception on a day that does not exist; the result is not used.
        BuildDate(static_cast<std::uint16_t>(slot.year), static_cast<std::uint16_t>(slot.month),
                  static_cast<std::uint16_t>(slot.day));
    } catch (const DateConversionError&) {
        return std::nullopt;
    }
    // DayKey, the hour, an empty flag, then the text, written by hand: an
    // import makes a line this way per event.
    std::string line;
    line.reserve(24 + text.size());
    const auto two = [&line](int value) {
        line += static_cast<char>('0' + value / 10 % 10);
        line += static_cast<char>('0' + value % 10);
    };
    two(slot.year % 100);
    line += '/';
    two(slot.month);
    line += '/';
    two(slot.day);
    line += ' ';
    // The hour fills two columns, so 7 is written " 7" and the text starts at the same place for
    // hours 0 to 99.
    if (slot.hour >= 0 && slot.hour < 10) {
        line += ' ';
        line += static_cast<char>('0' + slot.hour);
    } else if (slot.hour >= 10 && slot.hour < 100) {
        two(slot.hour);
    } else {
        line += std::to_string(slot.hour);
    }
    line += "H  ";
    // 5 March 2024 at 14:30 gives "24/03/05 14H  14h30 Dentiste". The hour at the head of the text
    // is unpadded and taken modulo 24, the form OwnMinutesOf looks for.
    if (slot.minute != 0) {
        line += std::to_string(slot.hour % 24);
        line += 'h';
        two(slot.minute);
        line += ' ';
    }
    line += text;
    return line;
}
