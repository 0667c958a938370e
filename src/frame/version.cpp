// Build identification exported under plain names.
#include "dorvutil/frame.h"

// __DATE__ is "Mmm dd yyyy" with the day blank-padded: eleven characters.
extern "C" {
const char* const dorvutil_version = DORVUTIL_VERSION_STRING;
const char* const dorvutil_build_date = __DATE__;
}
