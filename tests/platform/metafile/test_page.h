#pragma once
#include "platform/device_context.h"

namespace tavlin::test {

// Draws every primitive, pen, brush, font and text alignment the device context offers,
// once each, laid out on a 1920 x 1080 surface with a caption on each sample.
void DrawMetafileTestPage(DeviceContext& dc);

}  // namespace tavlin::test
