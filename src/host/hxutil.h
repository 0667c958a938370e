// Host utility library.
#pragma once

// printf-style output on the host console.
int utPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The largest finite double.
double utGetRealMax();
