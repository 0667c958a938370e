// Marks what libdorvqp.so exports; everything else is hidden.
#pragma once

#define DORVQP_API __attribute__((visibility("default")))
