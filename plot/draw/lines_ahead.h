#pragma once
// Reducing a page's lines before its drawing begins. See docs/line-reduction.md.
#include <memory>

namespace tavlin {

class CTavlinPage;
class CTavlinDataset;

// Starts reducing the lines of the page's line traces on the drawing threads and returns
// at once, so that the caller can fill the page's image meanwhile: the reduction waits on
// memory it reads, the fill on memory it writes, and each takes about as long. The next
// drawing of a page on this thread while the object lives waits for the reduction to end
// and takes its lines; the destructor waits too. The picture is the same: a line whose
// trace, fields, frame, axes or records differ from those it was reduced from (another
// page's) is reduced again. Until the drawing, the page and its data must not change:
// the threads are reading them.
class PageLinesAhead {
 public:
  PageLinesAhead(CTavlinPage& page, const CTavlinDataset& data);
  ~PageLinesAhead();
  PageLinesAhead(const PageLinesAhead&) = delete;
  PageLinesAhead& operator=(const PageLinesAhead&) = delete;

 private:
  std::shared_ptr<void> flight_;
  void* previous_;
};

}  // namespace tavlin
