// Host services library.
#pragma once

class hxArray;

// Displays a dense or sparse array under a caption on the host console.
void ioPrintMatrix(const char* caption, const hxArray* array);
