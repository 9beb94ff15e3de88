#pragma once
// The keyboard's lock keys as the status bar shows them. On X11 the keyboard extension
// names its indicators; elsewhere, or when the server does not say, a state is unknown
// and its pane stays blank rather than wrong.
#include <optional>

namespace tavlin {

struct LockKeyStates {
  std::optional<bool> caps, num, scroll;
};

LockKeyStates ReadLockKeys();

}  // namespace tavlin
