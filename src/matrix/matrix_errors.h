// How the matrix type reports a failed check: the library's identifier, no
// console print (element access prints through dorvAssert instead).
#pragma once

#include "frame/constants.h"
#include "hxarray.h"

namespace dorv {

[[noreturn]] inline void raiseMatrixError(const char* text) {
    hxErrMsgIdAndTxt(unhandledErrorId, text);
}

}  // namespace dorv
