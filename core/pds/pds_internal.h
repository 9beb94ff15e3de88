#pragma once
// Internals shared by the files of the PDS library.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {
struct PdsLabel;
struct XmlElement;
}  // namespace tavlin

namespace tavlin::pds_detail {

// The size of the regular file at `path`, or -1 after reporting on standard error (unless
// the label is quiet) that it does not exist or is something else (a folder, a device or
// a pipe, which could block or never end).
int64_t RegularFileSize(const PdsLabel& label, const std::string& path);

// Opens the data file the label names once the label is read, so that its records are
// counted and read from one and the same file; a file that does not open (or is not a
// regular file) is reported on standard error and no record will be read.
void CheckDataFile(PdsLabel& label);
// Opens the data file at `path` for the label (data_opened, data_file_size); false after
// reporting why not, unless the label is quiet.
bool OpenDataFile(PdsLabel& label, const std::string& path);

// Takes into the label the statements that a PDS4 label's tree stands for (root none when
// the file did not open: only the version). The last statement's result.
int TranslatePds4Label(PdsLabel& label, const XmlElement* root);

// A path with '\' turned into '/', found on disk with each part that does not exist as
// written matched ignoring case; unchanged when nothing matches.
std::string FindFileIgnoringCase(std::string_view path);

// The number a whole text (blanks around it aside) writes in decimal; none for any other
// text, such as "'UNK'", "N/A" or an integer in another base ("16#FFFF#").
std::optional<double> WholeNumber(std::string_view text);

// CONTAINER objects: the word test, opening one, its own attributes (NAME, START_BYTE,
// BYTES, REPETITIONS; false for another key), and closing it, which places its columns.
bool IsContainerWord(std::string word);
void OpenContainer(PdsLabel& label);
bool SetContainerAttribute(PdsLabel& label, std::string_view key, const std::string& value);
void CloseContainer(PdsLabel& label);

// Once the label is read: places the columns of containers left open, counts the placed
// columns, gives a `problem` to columns that do not lie within the record, and in a binary
// table gives the columns whose DATA_TYPE word is outside the vocabulary their binary
// type, or a `problem` when they cannot be read.
void CompleteColumns(PdsLabel& label);

}  // namespace tavlin::pds_detail
