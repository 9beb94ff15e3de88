#pragma once
// Names for downloaded files in a folder that other downloads, also those of another
// instance of the program running at the same time, may be filling. A download takes its
// name by creating the file exclusively before any byte arrives (an empty placeholder that
// the finished transfer is renamed over), so two downloads never pick one name; the folder's
// record of where each file came from is rewritten under a lock, so no writer loses
// another's lines; and the record's own name is never a data file's.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tavlin {

// The record, in a download folder, of the address each file there came from.
inline constexpr std::string_view kDownloadOriginsFile = ".tavlin-origins";

// True for the record's name and that of its lock file (which the record's writer removes
// when done), in any case of their letters: on a file system that ignores case (a memory
// stick, a shared Windows folder) ".TAVLIN-ORIGINS" is the record.
bool IsReservedDownloadName(std::string_view name);

// "name_2.ext" for "name.ext" and 2, the name itself for 1; a leading dot is no
// extension's (".hidden_2").
std::string NumberedFileName(const std::string& name, int number);

// An empty file made to hold a name until a download fills it. It is made only where no
// file of that name exists, so no other program can have taken the name, and it is removed
// again (when it is still the empty file made here) unless kept.
class Placeholder {
 public:
  enum class Outcome { Made, Exists, Failed };

  Placeholder() = default;
  ~Placeholder() { Remove(); }
  Placeholder(Placeholder&& other) noexcept;
  Placeholder& operator=(Placeholder&& other) noexcept;

  Outcome Make(const std::string& path, std::string& reason);
  // The name now holds the downloaded file: it is no longer removed.
  void Keep() { path_.clear(); }
  void Remove();
  bool held() const { return !path_.empty(); }

 private:
  std::string path_;
  uint64_t device_ = 0, inode_ = 0;
};

// What a caller makes of each name tried: pass it by, use it as it is (a file that is the
// caller's own already), or claim it with a placeholder.
enum class NameUse { Skip, Reuse, Claim };

struct ClaimedName {
  std::string path;    // empty when no name could be had
  bool fresh = false;  // a new placeholder, not a file the caller had
  std::string error;   // why there is no name
};

// Tries `name`, "name_2", "name_3", ... in `folder`, never the record's name, and stops at
// the first that `use` reuses or that is claimed; a name some file already has is passed
// by. `placeholder` holds a claimed name.
ClaimedName ClaimNumberedName(const std::string& folder, const std::string& name,
                              const std::function<NameUse(const std::string& name)>& use, Placeholder& placeholder);

// The files of one batch of downloads into a folder, each under a name of its own. A file
// takes the name its URL ends in, unless another address of the batch took it, or a file
// of that name is in the folder and did not come from this address (as far as the
// folder's record tells); it then becomes "name_2.ext", "name_3.ext", ... So no download
// ever replaces a file with another address's bytes, and the same address finds its copy
// again the next time. Placeholders neither remembered nor abandoned go when the batch ends.
class DownloadFolder {
 public:
  explicit DownloadFolder(std::string folder);
  // A name for the URL's file, taken for the rest of the batch: its own earlier copy
  // (fresh false: fetch it again only when the server has a newer one), or a new
  // placeholder (fresh true: fetch it in any case).
  ClaimedName Claim(const std::string& url);
  // Notes in the folder's record that `path` (one Claim gave) now holds the URL's file.
  void Remember(const std::string& path, const std::string& url);
  // The URL's file did not come: its placeholder goes.
  void Abandon(const std::string& path);

 private:
  std::string RecordPath() const;

  std::string folder_;
  std::map<std::string, std::string> origins_;  // file name -> address
  std::set<std::string> taken_;                 // the names this batch gave out
  std::map<std::string, Placeholder> placeholders_;
};

}  // namespace tavlin
