/*
 * Ties libical's components, recurrence iterators and strings to unique_ptr types that release
 * them with the matching function.
 */
#pragma once
// Owning pointers for what libical hands out to be freed.

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

struct IcalComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;

struct IcalRecurIteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorFree>;

// Suits strings from libical's _r functions, which the caller must free.
struct IcalStringFree {
    void operator()(char* text) const { std::free(text); }
};
using IcalStringPtr = std::unique_ptr<char, IcalStringFree>;
