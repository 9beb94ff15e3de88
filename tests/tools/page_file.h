#pragma once
// The page files of the plot tests and the page-drawing tool: a tag text of "Data" blocks
// (each a data set with its values, numbered 1, 2, ... in file order) and one "Page"
// block. Header-only, so that the single-file tool and the tests share it.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/strutil/strutil.h"
#include "data/archive.h"
#include "data/markup.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "plot/axis_range.h"
#include "plot/tavlin_page.h"

namespace tavlin::pagefile {

// False when the text holds no Page block.
inline bool Read(std::string_view text, CTavlinDataset& data, CTavlinPage& page, const DataServices& services) {
  CArchive ar = CArchive::ForLoading(text, services);
  ar.DocumentLineCounter = 1;
  std::string_view line;
  bool sawPage = false;
  int number = 0;
  while (ar.ReadLine(line)) {
    const std::string_view tag = trimmed_view(line);
    if (tag == "<Data>") {
      CTavlinData* set = data.GetOrCreateData(++number, 0);
      set->SerializeTags(ar, "", kTagFormatVersion);
      for (const auto& field : set->Fields) set->RecordCount = std::max(set->RecordCount, field->DataPoints);
    } else if (tag == "<Page>") {
      page.SerializeTags(ar, kTagFormatVersion);
      sawPage = true;
    }
  }
  return sawPage;
}

// Makes a page read from a file ready to draw on a device of the given size, as the
// document and the view would: every trace spans all records of its X field, panels
// without a frame are stacked down the page, then the axis ranges are updated.
inline void Prepare(CTavlinPage& page, const CTavlinDataset& data, Size device, Prompter& prompter) {
  page.PageRect = {0, 0, device.cx, device.cy};
  const int count = static_cast<int>(page.Panels.size());
  for (int i = 0; i < count; ++i) {
    CTavlinPanel& panel = *page.Panels[static_cast<size_t>(i)];
    for (const auto& trace : panel.Traces) {
      const CTavlinField* x = data.FindField(trace->DataNameX);
      trace->FirstPoint = 0;
      trace->LastPoint = x ? static_cast<int>(std::max<int64_t>(x->DataPoints - 1, 0)) : 0;
    }
    if (!panel.FrameRect.IsEmpty()) continue;
    const int height = (device.cy - 40) / std::max(count, 1);
    const int top = 20 + i * height;
    panel.BoundsRect = {0, top, device.cx, top + height};
    panel.FrameRect = {110, top + 25, device.cx - 110, top + height - 60};
  }
  UpdateAllPanels(page, data, prompter);
}

// A page file read and made ready to draw, with what it reads through kept alive.
struct LoadedPage {
  SilentPrompter prompts;
  COptions settings;
  DataServices services{prompts, settings};
  CTavlinDataset data;
  CTavlinPage page{settings};
  bool read = false;  // the text held a Page block

  LoadedPage(std::string_view text, Size device) : read(Read(text, data, page, services)) {
    if (read) Prepare(page, data, device, prompts);
  }
};

}  // namespace tavlin::pagefile
