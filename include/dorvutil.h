// Everything libdorvutil exports.
#pragma once

#include "dorvutil/constraints.h"
#include "dorvutil/eqnsolvers.h"
#include "dorvutil/frame.h"
#include "dorvutil/matrix.h"
#include "dorvutil/sparse.h"
