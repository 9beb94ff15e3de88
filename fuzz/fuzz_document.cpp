// A document file read from arbitrary bytes: tag text or the older binary form, decided as
// a real open decides it. A document that opens is saved again and reopened, so the writer
// must produce what the reader accepts. Data files it names are missing: every question
// is answered No by the silent prompter, which exercises the relocation paths too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin;
  static const fuzz::ScratchFolder folder("tavlin-fuzz-document");
  folder.Clear();
  const std::string path = (folder.path / "input.tvl").string();
  fuzz::WriteBytes(path, data, size);

  HeadlessDocumentHost host;
  CTavlinDoc doc(host);
  if (!doc.OnOpenDocument(path)) return 0;
  const std::string saved = (folder.path / "saved.tvl").string();
  if (!doc.OnSaveDocument(saved)) return 0;
  CTavlinDoc reopened(host);
  reopened.OnOpenDocument(saved);
  return 0;
}
