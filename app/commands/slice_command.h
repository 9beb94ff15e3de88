#pragma once
// Slices of spectra traces: the spectrum at one time (vertical) or the time series at one
// value of the second coordinate (horizontal), one panel per sliced trace in a new document.
#include "app/commands/fourier_command.h"

namespace tavlin {

enum class SliceDirection { Vertical = 0, Horizontal = 1 };

// Fills `target` (a fresh document) with the slices at (x, y) of the spectra traces of the
// source's panels first .. last (page indices, inclusive; every panel when first < 0). A
// trace the point lies beyond gives no panel. The target's page takes the source's variables
// and options, its title the last slice's "name = value" in brackets. When memory is too
// short for a slice, "Unable to allocate enough memory to perform slice." is said and the
// slices made before it are all the target holds.
void FillSliceDocument(const CTavlinDoc& source, int firstPanel, int lastPanel, double x, double y,
                       SliceDirection direction, CTavlinDoc& target);

}  // namespace tavlin
