// The QP solver's whole public interface.
#pragma once

#include "dorvqp/check.h"
#include "dorvqp/io.h"
#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"
#include "dorvqp/solve.h"
#include "dorvqp/solver.h"
