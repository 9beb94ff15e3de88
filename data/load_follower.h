#pragma once
// What a full load tells the layers above it while it writes its records: which records
// of its fresh value buffers are written, and when the fields have taken the buffers
// over. The drawing makes its column summaries this way, group by group while the values
// are still in the cache of the core that wrote them, instead of in a pass of its own
// over all the values before the first page.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavlin {

class CTavlinField;

// A field's fresh buffer of one value per record.
struct LoadedBuffer {
  CTavlinField* field = nullptr;
  const double* values = nullptr;
  int64_t count = 0;  // values in the buffer
};

class LoadFollower {
 public:
  virtual ~LoadFollower() = default;
  // Records [a, b) of every buffer are written. Called by the load's worker threads at
  // once, each record in one call only.
  virtual void Written(int64_t a, int64_t b) = 0;
  // The fields have taken the buffers over (on the loading thread, the workers done). A
  // load that fails or is given up never calls it.
  virtual void Finish() = 0;
};

using LoadFollowerFactory = std::function<std::unique_ptr<LoadFollower>(std::vector<LoadedBuffer> buffers)>;

}  // namespace tavlin
