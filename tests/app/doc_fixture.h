#pragma once
// An empty document over scripted prompts and the default settings.
#include "app/tavlin_doc.h"
#include "platform/prompts.h"

namespace tavlin::test {

struct DocFixture {
  DocFixture() : host(DataServices(prompts, options)), doc(host) {}
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host;
  CTavlinDoc doc;
};

}  // namespace tavlin::test
