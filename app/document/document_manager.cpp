/*
 * Chooses a document template by file extension, numbers new documents, and hands the making of
 * windows to a DocumentWindows. The constructor registers one template. Lookups run in
 * registration order, so the first registered template that lists an extension wins, and the first
 * of the list is the fallback for unlisted extensions. The recent-file list passes between the
 * profile store and memory under numbered keys.
 */
#include "app/document/document_manager.h"

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"

namespace tavlin {

namespace {

constexpr std::string_view kRecentSection = "Recent File List";

std::string_view ExtensionOf(std::string_view path) {
  // The folder part is cut off first, so a dot in a folder name is not taken for an extension:
  // "/data.v1/readme" gives "", "run.tar.gz" gives ".gz".
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

bool ExtensionListHolds(std::string_view list, std::string_view extension) {
  while (!list.empty()) {
    const size_t separator = list.find(';');
    const std::string_view piece = list.substr(0, separator);
    // Empty pieces are skipped, so a path without an extension matches no list, not even one with
    // ";;" in it.
    if (!piece.empty() && EqualIgnoringCase(piece, extension)) return true;
    list.remove_prefix(separator == std::string_view::npos ? list.size() : separator + 1);
  }
  return false;
}

OpenKind OpenKindOfPath(std::string_view path) {
  const std::string_view extension = ExtensionOf(path);
  return EqualIgnoringCase(extension, ".tvl") || EqualIgnoringCase(extension, ".cda") ? OpenKind::Document
                                                                                      : OpenKind::DataFile;
}

DocumentManager::DocumentManager() {
  AddTemplate({"Tavlin", "Tavlin Files (*.tvl; *.ffh; *.des; *.lbl)", ".TVL;.DES;.FFH;.LBL"});
}

void DocumentManager::AddTemplate(CDocTemplate docTemplate) {
  // Held by pointer so that a template's address, as FindTemplateForExtension returns it, stays
  // valid when the vector grows.
  templates_.push_back(std::make_unique<CDocTemplate>(std::move(docTemplate)));
}

const CDocTemplate* DocumentManager::FindTemplateForExtension(std::string_view extension) const {
  for (const auto& docTemplate : templates_) {
    if (ExtensionListHolds(docTemplate->filterExtensions, extension)) return docTemplate.get();
  }
  return nullptr;
}

// Shares its counter with TakeDocumentNumber, so titles made either way do not repeat a number.
std::string DocumentManager::TakeDocumentTitle() { return format_text("Document%d", nextDocumentNumber_++); }

bool DocumentManager::NewDocument(DocumentWindows& windows, Prompter& prompter) const {
  const CDocTemplate* docTemplate = FindTemplateForExtension(".tvl");
  if (!docTemplate) {
    prompter.Inform("Could not find a document template for \".TVL\" documents.\nUsing default.");
    if (templates_.empty()) return false;
    docTemplate = templates_.front().get();
  }
  return windows.NewDocumentWindow(*docTemplate);
}

bool DocumentManager::OpenDocumentFile(DocumentWindows& windows, const std::string& path) const {
  if (templates_.empty()) return false;
  const CDocTemplate* docTemplate = FindTemplateForExtension(ExtensionOf(path));
  // Template and kind are decided separately: ".cda" is in no built-in list, so it gets the first
  // template, yet opens as a Document.
  return windows.OpenDocumentWindow(docTemplate ? *docTemplate : *templates_.front(), path, OpenKindOfPath(path));
}

void DocumentManager::ReadRecentFiles(const ProfileStore& store) {
  recentFiles_.clear();
  for (int slot = 1; slot <= kRecentFileCount; ++slot) {
    // An empty slot adds nothing, so an entry's position can be lower than its slot number.
    std::string path = store.GetString(kRecentSection, format_text("File%d", slot), "");
    if (!path.empty()) recentFiles_.push_back(std::move(path));
  }
}

void DocumentManager::WriteRecentFiles(ProfileStore& store) const {
  for (size_t slot = 0; slot < recentFiles_.size(); ++slot) {
    store.SetString(kRecentSection, format_text("File%zu", slot + 1), recentFiles_[slot]);
  }
}

}  // namespace tavlin
