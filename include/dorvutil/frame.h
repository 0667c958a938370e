// Library frame: build identification, the assertion routine and array printing.
#pragma once

#include "dorvutil/export.h"

class hxArray;

extern "C" {
// Four dot-separated decimal numbers, e.g. "0.1.0.0".
DORVUTIL_EXPORT extern const char* const dorvutil_version;
// Eleven characters: "Mmm dd yyyy", the day padded with a leading blank.
DORVUTIL_EXPORT extern const char* const dorvutil_build_date;
}

// Returns when condition holds. Otherwise prints message literally on the host
// console and raises it as the host error "dorv:dorvQelError:unhandledError";
// it does not return then.
DORVUTIL_EXPORT void dorvAssert(bool condition, const char* message);

// Prints a host array under a caption through the host's display.
DORVUTIL_EXPORT void hxArrayPrint(const char* caption, const hxArray* array);
