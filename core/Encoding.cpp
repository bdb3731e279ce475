#include "core/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "core/AgendaError.h"

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread: ICU converters keep state and are not shared.
UConverter* Cp1252Converter() {
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr opened(ucnv_open("windows-1252", &status));
        if (U_FAILURE(status)) throw AgendaError("Conversion windows-1252 indisponible");
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(opened.get(), "?", 1, &status);
        return opened;
    }();
    ucnv_reset(converter.get());
    return converter.get();
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    UConverter* converter = Cp1252Converter();
    std::vector<UChar> wide(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t wideLength =
        ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::string(bytes.size(), '?');
    // The five bytes Windows-1252 leaves undefined come out as C1 controls,
    // which nothing can show: show the replacement character instead.
    for (int32_t i = 0; i < wideLength; ++i) {
        if (wide[i] >= 0x80 && wide[i] <= 0x9F) wide[i] = 0xFFFD;
    }
    std::string utf8(static_cast<std::size_t>(wideLength) * 3 + 1, '\0');
    int32_t utf8Length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8Length, wide.data(),
                wideLength, &status);
    if (U_FAILURE(status)) return std::string(bytes.size(), '?');
    utf8.resize(static_cast<std::size_t>(utf8Length));
    return utf8;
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
