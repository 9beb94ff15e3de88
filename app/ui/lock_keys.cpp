#include "app/ui/lock_keys.h"

#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

#include <QGuiApplication>

namespace tavlin {

namespace {

#if QT_CONFIG(xcb)
// The two calls of the X library this needs, found in the library the X11 platform has
// loaded already: the program does not depend on it, and without it nothing is known.
using InternAtomFn = unsigned long (*)(Display*, const char*, int onlyIfExists);
using NamedIndicatorFn = int (*)(Display*, unsigned long atom, int* index, int* state, void* map, int* real);

struct XkbCalls {
  InternAtomFn internAtom = nullptr;
  NamedIndicatorFn namedIndicator = nullptr;
};

const XkbCalls& Calls() {
  static const XkbCalls calls = [] {
    XkbCalls found;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return found;
    found.internAtom = reinterpret_cast<InternAtomFn>(dlsym(library, "XInternAtom"));
    found.namedIndicator = reinterpret_cast<NamedIndicatorFn>(dlsym(library, "XkbGetNamedIndicator"));
    return found;
  }();
  return calls;
}

std::optional<bool> Indicator(Display* display, const char* name) {
  const XkbCalls& calls = Calls();
  const unsigned long atom = calls.internAtom(display, name, 1);
  if (atom == 0) return std::nullopt;
  int index = 0, state = 0, real = 0;
  if (!calls.namedIndicator(display, atom, &index, &state, nullptr, &real)) return std::nullopt;
  return state != 0;
}
#endif

}  // namespace

LockKeyStates ReadLockKeys() {
  LockKeyStates states;
#if QT_CONFIG(xcb)
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display || !Calls().internAtom || !Calls().namedIndicator) return states;
  states.caps = Indicator(display, "Caps Lock");
  states.num = Indicator(display, "Num Lock");
  states.scroll = Indicator(display, "Scroll Lock");
#endif
  return states;
}

}  // namespace tavlin
