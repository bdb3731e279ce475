#pragma once
// The C library's character classes of a Turkish locale, for as long as this
// lives: there toupper('i') is 'i' and tolower('I') is 'I', since the dotted
// capital and the dotless small letter are not single bytes. The build
// generates the locale (tests/support/CMakeLists.txt).

#include <clocale>
#include <cstdlib>
#include <string>

class TurkishCtype {
  public:
    TurkishCtype() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        // setlocale reads LOCPATH on each call; only this call looks there.
        setenv("LOCPATH", CALEPIN_TEST_LOCALES, 1);
        active_ = std::setlocale(LC_CTYPE, "tr_TR.UTF-8") != nullptr;
        unsetenv("LOCPATH");
    }
    ~TurkishCtype() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    TurkishCtype(const TurkishCtype&) = delete;
    TurkishCtype& operator=(const TurkishCtype&) = delete;
    bool active() const { return active_; }

  private:
    std::string previous_;
    bool active_ = false;
};
