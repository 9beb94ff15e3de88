// The older binary document format (read only). See docs/document.md for its versions.
#include <cstdlib>
#include <string>

#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "plot/format/legacy_reader.h"

namespace tavlin {
namespace {

// The smallest record a data set's path entry can take: two empty strings.
constexpr int64_t kSmallestPathRecord = 2;
// The smallest record of a panel in the older format.
constexpr int64_t kSmallestPanelRecord = 8;
// Bytes of unused values after the panels (three ints and two doubles).
constexpr size_t kUnusedBlockBytes = 28;

// The version in a header string "version x.yy..." (from its eighth character on), or 1 when
// the string is the path of the only data file.
double LegacyVersion(const std::string& header) {
  if (header.find("version") == std::string::npos) return 1.0;
  return header.size() > 7 ? parse_leading_double(std::string_view(header).substr(7)) : 0.0;
}

}  // namespace

bool CTavlinDoc::SerializeLegacy(CArchive& ar) {
  std::string header;
  if (!ar.ReadLegacyString(header)) return false;
  const double version = LegacyVersion(header);
  if (version == 1.0 && header.find("version") == std::string::npos) {
    AppendDataSet(header);
  } else if (version >= 3.06) {
    int32_t count = 0;
    if (!ar.ReadInt32(count) || count < 0 || count > ar.BytesLeft() / kSmallestPathRecord) return false;
    for (int32_t i = 0; i < count; ++i) {
      auto data = std::make_unique<CTavlinData>(Services().Options());
      const bool read = data->SerializeLegacyValues(ar, version);
      Data.Data.push_back(std::move(data));
      Data.Data.back()->DataNumber = static_cast<int>(Data.Data.size());
      if (!read) return false;
    }
  } else {
    CTavlinData* data = AppendDataSet("");
    if (version >= 2.8) {
      std::string path;
      if (!ar.ReadLegacyString(path)) return false;
      data->SetDataPath(path);
    }
    if (version >= 2.81 && !ar.ReadLegacyString(data->SavedLocation)) return false;
  }
  const int panels = Page.SerializePage(ar, version);
  if (panels < 0) return false;
  LegacyReader reader(ar);
  if (version >= 2.14) {
    std::string unused;
    for (int i = 0; i < 4; ++i) reader.Text(unused);
  }
  if (version >= 2.0) {
    for (double& value : Rotation) reader.Double(value);
  } else {
    ResetRotation();
    Rotation[9] = Rotation[10] = Rotation[11] = 0;
  }
  if (!reader) return false;
  if (version < 2.95) {
    if (panels > ar.BytesLeft() / kSmallestPanelRecord) return false;
    for (int i = 0; i < panels; ++i) {
      if (!Page.AddPanel(std::make_unique<CTavlinPanel>(Page.Settings()))->SerializePanel(ar, version)) return false;
    }
  }
  if (version >= 2.5) reader.Skip(kUnusedBlockBytes);
  if (version >= 2.61) reader.Text(Page.LastMarkerName);
  if (!reader) return false;
  if (version >= 3.0 && version < 3.06) {
    int32_t internal = 0;
    if (!ar.ReadInt32(internal)) return false;
    if (internal != 0 && !Data.Data.front()->SerializeLegacy(ar, version)) return false;
  }
  if (version >= 3.06) {
    for (const auto& data : Data.Data) {
      if (!data->SerializeLegacy(ar, version)) return false;
    }
  }
  return true;
}

}  // namespace tavlin
