#include "core/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/AgendaError.h"

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

UConverter* Opened(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) throw AgendaError(std::string("Conversion ") + name + " indisponible");
    return converter;
}

// One converter per thread: ICU converters keep state and are not shared.
UConverter* Cp1252Converter() {
    thread_local const ConverterPtr converter = [] {
        ConverterPtr opened(Opened("windows-1252"));
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(opened.get(), "?", 1, &status);
        return opened;
    }();
    ucnv_reset(converter.get());
    return converter.get();
}

UConverter* Utf8Converter() {
    thread_local const ConverterPtr converter(Opened("UTF-8"));
    ucnv_reset(converter.get());
    return converter.get();
}

// The controls the undefined bytes became, each U+FFFD instead.
std::string ReplaceControls(std::string utf8) {
    constexpr std::string_view kUndefined = "\x81\x8D\x8F\x90\x9D";
    std::string replaced;
    std::size_t done = 0;
    for (std::size_t at = utf8.find('\xC2'); at != std::string::npos && at + 1 < utf8.size();
         at = utf8.find('\xC2', at + 2)) {
        if (kUndefined.find(utf8[at + 1]) == std::string_view::npos) continue;
        replaced.append(utf8, done, at - done).append("\xEF\xBF\xBD");
        done = at + 2;
    }
    if (done == 0) return utf8;
    return replaced.append(utf8, done);
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes, UndefinedBytes undefined) {
    if (bytes.empty()) return {};
    UConverter* from = Cp1252Converter();
    UConverter* to = Utf8Converter();
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    // Most text is ASCII and a few accents; a byte never takes more than three.
    std::string utf8(bytes.size() + bytes.size() / 8 + 16, '\0');
    std::size_t written = 0;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    UErrorCode status = U_ZERO_ERROR;
    bool reset = true;
    do {
        char* target = utf8.data() + written;
        status = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, utf8.data() + utf8.size(), &source, sourceEnd, pivot,
                       &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true, &status);
        reset = false;
        written = static_cast<std::size_t>(target - utf8.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            utf8.resize(utf8.size() + static_cast<std::size_t>(sourceEnd - source) * 3 +
                        std::size(pivot) * 3);
        }
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (U_FAILURE(status)) return std::string(bytes.size(), '?');
    utf8.resize(written);
    return undefined == UndefinedBytes::Replaced ? ReplaceControls(std::move(utf8)) : utf8;
}

std::string Utf8ToCp1252(std::string_view text) {
    if (text.empty()) return {};
    std::vector<UChar> wide(text.size() + 1);
    int32_t wideLength = 0;
    int32_t substitutions = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, &substitutions, &status);
    if (U_FAILURE(status)) return std::string(text.size(), '?');
    UConverter* converter = Cp1252Converter();
    std::string bytes(static_cast<std::size_t>(wideLength) + 1, '\0');
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), wide.data(),
                        wideLength, &status);
    if (U_FAILURE(status)) return std::string(static_cast<std::size_t>(wideLength), '?');
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}
