#pragma once
// A big file's text, given back to the system as the import moves past it:
// the events are parsed in the file's order and never read twice, so that the
// text read and the plan made never take room together. Only for text the
// import owns, which no one reads afterwards.

#include <string_view>

class SpentText {
  public:
    explicit SpentText(std::string_view owned) : owned_(owned), spent_(owned.data()) {}
    // Nothing before `at` is read again: its whole pages are released (they
    // read as zeros if they were).
    void spentUpTo(const char* at);
    // None of it is read again.
    void spentAll() { spentUpTo(owned_.data() + owned_.size()); }

  private:
    std::string_view owned_;
    const char* spent_;  // released up to here, a page boundary once one is
};
