#pragma once
// The view's sheet as a metafile, laid out for a reference device (the screen or a
// printer) so that the picture has that device's proportions and resolution: an
// enhanced metafile (EMF) for files and the clipboard, a plain one (WMF) for a ".wmf"
// name. Drawn from a copy of the page: the document and the window's layout stay as
// they are. Files are written under a temporary name and renamed when complete.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/view/view_drawing.h"
#include "platform/device_context.h"

namespace tavlin {

class ViewDocument;

enum class MetafileFormat { kEmf, kWmf };

// The name the export writes: a name without an extension gets ".emf", or ".wmf" when
// the WMF filter was chosen.
std::filesystem::path MetafileExportPath(const std::filesystem::path& typed, bool wmfFilter);
// WMF for a ".wmf" name (any case), EMF otherwise.
MetafileFormat MetafileFormatFor(const std::filesystem::path& path);

struct RenderedMetafile {
  std::vector<std::uint8_t> bytes;
  DrawingNotes notes;
};

// Renders the document's current sheet for the reference device. `request` carries the
// window's sizes and the title tokens; its page extent and output rectangle are made
// here from the reference.
RenderedMetafile RenderMetafile(ViewDocument& doc, const DeviceCaps& reference, MetafileFormat format,
                                SheetRequest request);

// Writes the bytes under a temporary name in the file's folder and renames it over the
// file when complete; false with the reason in *error.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace tavlin
