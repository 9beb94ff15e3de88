/*
 * Settles which record length a flatfile is read with when its header and its columns disagree.
 * Each candidate length is tested against the sizes of the data files, and it wins if it alone
 * divides them evenly. The outcome goes back as a flag and a message, and a winning header length
 * is also set on the open file.
 */
#include "data/readers/flatfile_layout.h"

#include <algorithm>

namespace tavlin {

namespace {

// Whether every data file of the flatfile holds a whole number of records of `recl` bytes.
bool HoldsWholeRecords(const FlatFile& file, int64_t recl) {
  // The length must be above 0, which ChooseRecordLength checks first. An empty file passes, a
  // negative size does not.
  for (const FlatFileMember& member : file.members) {
    const int64_t size = flatfile_member_bytes(member);
    if (size < 0 || size % recl != 0) return false;
  }
  return true;
}

std::string DataBytes(const FlatFile& file) {
  const int64_t size = file.members.empty() ? 0 : flatfile_member_bytes(file.members[0]);
  return std::to_string(std::max<int64_t>(size, 0));
}

}  // namespace

RecordLengthChoice ChooseRecordLength(FlatFile& file, const std::string& name) {
  const int64_t card = file.header_recl, columns = file.recl;
  if (card <= 0 || columns <= 0 || card == columns) return {};
  const std::string disagreement = "The RECL card of the flatfile " + name + " says " + std::to_string(card) +
                                   " bytes a record, but its columns take " + std::to_string(columns) + " bytes";
  const std::string size = "its data file holds " + DataBytes(file) + " bytes";
  const bool byColumns = HoldsWholeRecords(file, columns);
  // Records longer than the columns leave bytes unused; shorter ones cannot hold them.
  const bool byCard = card > columns && HoldsWholeRecords(file, card);
  // With a card of 48 and columns of 40, 96 bytes select 48 and 120 select 40, while 480 fit both
  // and 100 fit neither, so those are refused.
  if (byColumns != byCard && byCard && !flatfile_set_record_length(&file, card)) return {false, disagreement + "."};
  if (byColumns != byCard) {
    const std::string used = std::to_string(byCard ? card : columns);
    return {true, disagreement + "; " + size + ", a whole number of records of " + used +
                      " bytes only, so records of " + used + " bytes are read."};
  }
  return {false, disagreement + ", and " + size +
                     (byColumns ? ", a whole number of records of either length"
                                : ", a whole number of records of neither length") +
                     ": its records cannot be told apart, so it is not read."};
}

}  // namespace tavlin
