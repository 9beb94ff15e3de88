// The globally selected conversion set between file byte order (big-endian) and the host's.
#include "core/numfmt/numfmt.h"

namespace {

struct MachineFormat {
  const char* name;
  void (*to_external)(void* value, size_t size);
  void (*from_external)(void* value, size_t size);
};

// File data is big-endian: a little-endian host reverses, a big-endian host keeps.
void HostConvert(void* value, size_t size) {
  if constexpr (std::endian::native == std::endian::little) reverse_bytes(value, size);
}

constexpr MachineFormat kHostFormat{"PC", HostConvert, HostConvert};

const MachineFormat* g_selected = &kHostFormat;

}  // namespace

int select_machine_format(int index) {
  g_selected = &kHostFormat;
  return index == kHostMachineFormat ? 1 : 0;
}

const char* machine_format_name() { return g_selected->name; }

void float_to_external(void* value) { g_selected->to_external(value, sizeof(float)); }
void float_from_external(void* value) { g_selected->from_external(value, sizeof(float)); }
void double_to_external(void* value) { g_selected->to_external(value, sizeof(double)); }
void double_from_external(void* value) { g_selected->from_external(value, sizeof(double)); }
void int_to_external(void* value) { g_selected->to_external(value, sizeof(int32_t)); }
void int_from_external(void* value) { g_selected->from_external(value, sizeof(int32_t)); }
