#pragma once
// The record length a flatfile is read with when its RECL card and its columns disagree:
// the one its data file holds a whole number of records of, else none.
#include <string>

#include "core/flatfile/flatfile.h"

namespace tavlin {

struct RecordLengthChoice {
  bool readable = true;
  std::string message;  // what to tell the user; empty when the two agree
};

// Settles the record length of a flatfile open for reading, named `name` in the message:
// a card header whose RECL card and columns disagree is read with the length its data
// file agrees with (and the message says which); when the file agrees with both or with
// neither, its records cannot be told apart and it is not readable.
RecordLengthChoice ChooseRecordLength(FlatFile& file, const std::string& name);

}  // namespace tavlin
