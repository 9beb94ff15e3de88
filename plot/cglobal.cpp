/*
 * Owns the single shared drawing state.
 */
#include "plot/cglobal.h"

namespace tavlin {

CGlobal& ApplicationGlobal() {
  // Built on first call, even during static initialization.
  static CGlobal global;
  return global;
}

}  // namespace tavlin
