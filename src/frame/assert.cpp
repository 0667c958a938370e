#include "dorvutil/frame.h"
#include "frame/constants.h"
#include "hxarray.h"
#include "hxservices.h"
#include "hxutil.h"

void dorvAssert(bool condition, const char* message) {
    if (condition) return;
    // The message is an argument, never the format: a '%' prints as itself.
    utPrintf("%s", message);
    hxErrMsgIdAndTxt(dorv::unhandledErrorId, message);
}

void hxArrayPrint(const char* caption, const hxArray* array) { ioPrintMatrix(caption, array); }
