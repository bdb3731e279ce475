#pragma once
// The list's comparison: an ICU collator at secondary strength (case ignored,
// accents kept) with blanks and punctuation not ignorable, over
// Windows-1252 lines.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct UCollator;

class LineCollator {
  public:
    // nullptr: ICU's default locale. POSIX locales take the root collation,
    // whose order ignores case as the list needs.
    explicit LineCollator(const char* icuLocale);
    ~LineCollator();
    LineCollator(const LineCollator&) = delete;
    LineCollator& operator=(const LineCollator&) = delete;

    // The ICU locale the order is taken from ("" for the root order).
    const std::string& locale() const { return locale_; }

    // -1, 0 or +1.
    int compare(std::string_view a, std::string_view b) const;
    // The same on lines already turned into UTF-16 by toWide.
    int compareWide(std::u16string_view a, std::u16string_view b) const;
    void toWide(std::string_view line, std::u16string& wide) const;
    // The order of the bytes whose order the fast path of compare decides
    // alone (1 = lowest), 0 for the others: for tests.
    std::uint8_t plainByteRank(char byte) const {
        return plainRank_[static_cast<unsigned char>(byte)];
    }
    // Appends the line's sort key (ending in a 0 byte): keys compare as bytes
    // exactly as the lines compare.
    void appendSortKey(std::string_view line, std::string& keys) const;

  private:
    void rankPlainBytes(const std::string& locale);

    std::string locale_;
    UCollator* collator_ = nullptr;
    std::array<char16_t, 256> toUnicode_{};
    std::array<std::uint8_t, 256> plainRank_{};
};
