#pragma once
// Copying the data of a time interval out of a document: the records every data set has
// between two times (as the traces of a range of panels find them), into new data sets;
// and the new document window made from such a copy (a drag over the panels, the subset
// commands) or from an analysis. See docs/data-subsets.md.
#include <memory>
#include <vector>

#include "data/tavlin_data.h"

namespace tavlin {

class CTavlinDoc;
class CTavlinPage;
class CTavlinPanel;
class DocumentHost;

// How the ends of the interval pick records in each X field.
enum SubsetBounds {
  kSubsetNearest = 0,       // the record nearest each end
  kSubsetInside = 1,        // the last record not after each end
  kSubsetAfter = 2,         // the first record after each end
  kSubsetInterpolated = 3,  // the records about the interval, its end values interpolated to t0 and t1
};

// Appends to `destination` one data set per data set of `data` (same number), holding the
// records between t0 and t1 of every field. The records are those that every trace of the
// panels first..last (null: the page's first, the page's last) finds in its X field of
// that data set; a data set no trace plots is copied whole. An interval that misses a
// field's values gives no records; one that runs past them is cut at their ends. The
// copied fields are internal: their values live in the document.
void ExtractDataSubset(const CTavlinDataset& data, const CTavlinPage& page,
                       std::vector<std::unique_ptr<CTavlinData>>& destination, const CTavlinPanel* first,
                       const CTavlinPanel* last, double t0, double t1, int bounds);

// A new, empty document that keeps its data in itself (an analysis result or a subset),
// marked modified; null when it cannot be made.
std::unique_ptr<CTavlinDoc> NewDerivedDocument(DocumentHost& host);

// The document of a subset window: the data of the panels first..last between t0 and t1,
// those panels showing t0..t1, titled "Document%d" with the host's next number.
std::unique_ptr<CTavlinDoc> MakeSubsetDocument(const CTavlinDoc& source, const CTavlinPanel* first,
                                               const CTavlinPanel* last, double t0, double t1);

// The interval of the page subset: the smallest X minimum to the largest X maximum of the
// page's panels. False when the page has no panels.
bool PageSubsetInterval(const CTavlinPage& page, double& t0, double& t1);

}  // namespace tavlin
