/*
 * Turns the current sheet into metafile bytes and, as a separate step, puts bytes on disk.
 * RenderMetafile draws a private copy of the page on a metafile context and returns the bytes with
 * the messages gathered on the way. The format is read from the file name, so the name has to be
 * settled first by adding the extension a user left out.
 */
#include "app/view/view_export.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "app/view/time_navigation.h"
#include "app/view/view_document.h"
#include "platform/metafile/emf_dc.h"
#include "platform/metafile/wmf_dc.h"
#include "platform/replacing_path.h"

namespace tavlin {

// A typed extension beats the filter: "plot" with the WMF filter becomes "plot.wmf", but
// "plot.emf" stays as it is. "run.1" counts as having an extension too.
std::filesystem::path MetafileExportPath(const std::filesystem::path& typed, bool wmfFilter) {
  if (typed.has_extension()) return typed;
  std::filesystem::path path = typed;
  path += wmfFilter ? ".wmf" : ".emf";
  return path;
}

MetafileFormat MetafileFormatFor(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".wmf" ? MetafileFormat::kWmf : MetafileFormat::kEmf;
}

namespace {

std::unique_ptr<MetafileDC> NewMetafileDC(MetafileFormat format, const DeviceCaps& reference) {
  if (format == MetafileFormat::kWmf) return std::make_unique<WmfDC>(reference);
  return std::make_unique<EmfDC>(reference);
}

}  // namespace

RenderedMetafile RenderMetafile(ViewDocument& doc, const DeviceCaps& reference, MetafileFormat format,
                                SheetRequest request) {
  const std::unique_ptr<MetafileDC> dc = NewMetafileDC(format, reference);
  // The layout measures its texts on a context of the same kind, which measures as the
  // one that draws, so that the file holds no records of the measuring.
  const std::unique_ptr<MetafileDC> measure = NewMetafileDC(format, reference);
  // Collects what the copying and the layout would ask or tell the user, so that rendering never
  // stops for a dialog.
  DeferredPrompter deferred;
  PageCopy copy(doc.Page(), doc.Data(), deferred);
  CTavlinPage& page = copy.Page();
  page.Options.NoClipping = 1;
  request.view.exporting = true;
  const Size size{reference.horzRes, reference.vertRes};
  request.outputRect = {0, 0, size.cx, size.cy};
  request.view.pageExtent = size;
  // MeasurePage reads request.view, so the full device size must already be in pageExtent before
  // the final extent replaces it.
  request.view.pageExtent = PageExtentFor(size, page.Options.PageUp, MeasurePage(*dc, page.Options, request.view));
  LayoutPageForOutput(page, *measure, request.view, doc.Data(), deferred);
  RenderedMetafile result;
  result.notes = DrawSheet(*dc, page, doc.Data(), request);
  // Layout messages go in front of the drawing's, in the order they arose.
  result.notes.messages.insert(result.notes.messages.begin(), deferred.texts.begin(), deferred.texts.end());
  result.bytes = dc->Finish();
  return result;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                         std::string* error) {
  std::string reason;
  if (ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason)) {
    return true;
  }
  if (error) *error = "cannot write " + path.string() + ": " + reason;
  return false;
}

}  // namespace tavlin
