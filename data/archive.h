#pragma once
// The stream a document is read from or written to, one direction per archive: lines of
// the tag text format, or the little-endian records of the older binary format. It also
// carries the reader's context: the application services and the line counter that the
// tag readers' error messages show.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/services.h"

namespace tavlin {

// A value list that holds fewer values than its count says.
struct ShortValueList {
  std::string field;       // the field's name
  int64_t read = 0;        // values read
  std::string count;       // the count the block gave, as text ("83,700")
  bool fileEnded = false;  // the file ended inside the list (else a tag ended it early)
};

// What the tag readers of one load found missing: value lists short of their counts, and
// the blocks the file ended in when it ended before its last end tag. The readers go on
// with what they have; the document tells the user once, after its read.
struct MissingParts {
  std::vector<ShortValueList> shortLists;
  std::vector<std::string> endedInside;  // the blocks open at the end of the file, innermost first
  bool endReported = false;              // a block said so itself ("End of file reached, ...")
  bool Any() const { return !shortLists.empty() || !endedInside.empty(); }
};

class CArchive {
 public:
  // Reads from bytes the caller keeps alive for the archive's life.
  static CArchive ForLoading(std::string_view bytes, const DataServices& services);
  // Appends what is written to the caller's string.
  static CArchive ForStoring(std::string& out, const DataServices& services);
  // Opens a file; null with a message in *error when it cannot be opened.
  static std::unique_ptr<CArchive> OpenForLoading(const std::filesystem::path& path, const DataServices& services,
                                                  std::string* error);
  static std::unique_ptr<CArchive> OpenForStoring(const std::filesystem::path& path, const DataServices& services,
                                                  std::string* error);

  CArchive(CArchive&&) noexcept;
  CArchive& operator=(CArchive&&) = delete;
  ~CArchive();

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }
  const DataServices& Services() const { return services_; }

  // Counts the lines that the tag readers asked for; the header is line 1.
  int64_t DocumentLineCounter = 0;
  // What the tag readers found missing (see MissingParts).
  MissingParts Missing;
  // The most values a list of this archive held: a later list may count on as many
  // (a value list cut short keeps its count when the file vouches for it).
  int64_t LongestValueList = 0;

  // --- storing ---
  void WriteString(std::string_view text);
  // Writes what is buffered to the file; false with a message when the disk refused it.
  bool Flush(std::string* error);

  // --- loading ---
  // The next line without its line end (a trailing CR is removed too); false at the end.
  // The view stays valid until the next read.
  bool ReadLine(std::string_view& line);
  // Steps back over the line ReadLine just returned, so that it is read again.
  void UnreadLine();
  // Whether that line ran to the end of the bytes without a line end: the last line of a
  // file cut short, which may itself be cut (a CR before the end counts as its line end).
  bool LineWasCut() const { return lineCut_; }
  bool ReadString(std::string& line);
  // The next byte without taking it; -1 at the end.
  int PeekByte();
  // Bytes not read yet.
  int64_t BytesLeft() const;
  // Binary reads; false (and nothing taken) when fewer bytes are left.
  bool ReadBytes(void* out, size_t count);
  bool ReadInt32(int32_t& value);
  bool ReadUInt16(uint16_t& value);
  bool ReadDouble(double& value);
  // A string as the binary document format stores it (8-bit text taken as UTF-8 when valid,
  // else Windows-1252; UTF-16 when so marked), as UTF-8. False when the file is too short.
  bool ReadLegacyString(std::string& text);

 private:
  CArchive(bool loading, const DataServices& services);
  static std::unique_ptr<CArchive> OpenFile(const std::filesystem::path& path, bool loading,
                                            const DataServices& services, std::string* error);
  // Makes at least `wanted` unread bytes available in the window when the file has them.
  bool Fill(size_t wanted);
  template <typename T>
  bool ReadLittleEndian(T& value);

  bool loading_;
  DataServices services_;
  std::FILE* file_ = nullptr;
  // Loading: the unread bytes are window_[pos_, end); for files window_ views buffer_.
  std::string_view window_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;  // where the line ReadLine returned last begins in the window
  bool lineCut_ = false;
  std::string buffer_;
  int64_t fileBytesLeft_ = 0;  // bytes of the file not yet in the window
  // Storing: into *out_ directly, or buffered for the file.
  std::string* out_ = nullptr;
  bool writeFailed_ = false;
};

}  // namespace tavlin
