// Symbol export for libdorvutil: the library builds with hidden visibility, so
// only what carries this mark is visible to the modules that load it.
#pragma once

#define DORVUTIL_EXPORT __attribute__((visibility("default")))
