#pragma once
// Archives over strings with scripted prompts, for the plot model's block tests.
#include <functional>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "data/markup.h"
#include "data/options.h"
#include "data/services.h"
#include "platform/prompts.h"
#include "plot/cglobal.h"

namespace tavlin::test {

struct PlotArchives {
  ScriptedPrompter prompts;
  COptions settings;
  DataServices services{prompts, settings};

  PlotArchives() { ApplicationGlobal() = CGlobal(); }
  ~PlotArchives() { ApplicationGlobal() = CGlobal(); }

  // What the writer puts into a storing archive.
  std::string Written(const std::function<void(CArchive&)>& write) {
    std::string out;
    CArchive ar = CArchive::ForStoring(out, services);
    write(ar);
    return out;
  }
  // A loading archive over the bytes, positioned after a block's start tag as the
  // caller of a block reader leaves it (the start tag line is skipped when present).
  CArchive Loading(std::string_view bytes) {
    CArchive ar = CArchive::ForLoading(bytes, services);
    ar.DocumentLineCounter = 1;
    return ar;
  }
};

// The text without its first line (the start tag a block's caller consumes).
inline std::string_view AfterStartTag(std::string_view text) {
  const size_t end = text.find('\n');
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

}  // namespace tavlin::test
