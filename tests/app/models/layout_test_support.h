#pragma once
// Fields and sessions for the layout editor tests: a data set of generated fields and a
// session over them, as the document hands it to the layout dialog.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/document/layout_port.h"
#include "data/tavlin_data.h"

namespace tavlin::test {

struct LayoutFixture {
  CTavlinDataset dataset;
  LayoutSession session;

  LayoutFixture() {
    auto data = std::make_unique<CTavlinData>();
    data->DataNumber = 1;
    dataset.Data.push_back(std::move(data));
  }
  CTavlinData& Data() { return *dataset.Data.front(); }

  // A field of `records` values start, start + step, ...; Type 0 for times.
  CTavlinField* AddField(const std::string& name, int type, int64_t records, double start = 0.0, double step = 1.0,
                         int group = 0, const std::string& units = "nT") {
    auto values = std::make_unique<double[]>(static_cast<size_t>(records));
    for (int64_t i = 0; i < records; ++i) values[static_cast<size_t>(i)] = start + step * static_cast<double>(i);
    CTavlinField* field = Data().AddFieldWithValues(name, units, records, std::move(values), 0);
    field->Type = type;
    field->ElementGroup = group;
    Data().RecordCount = std::max(Data().RecordCount, records);
    session.fields.push_back(field);
    return field;
  }
  // The session as a document opens it: with the data and an Apply that counts its calls.
  void WithDocument() {
    session.data = &dataset;
    session.apply = [this](const LayoutSession&) { ++applied; };
  }
  // The document's field maker: a field of undefined values, the data set's record count.
  void WithFieldMaker() {
    session.addField = [this](std::string_view name, std::string_view units) -> CTavlinField* {
      made.emplace_back(name);
      if (CTavlinField* existing = Data().FindField(name)) return existing;
      const int64_t records = Data().RecordCount;
      auto values = std::make_unique<double[]>(static_cast<size_t>(records));
      for (int64_t i = 0; i < records; ++i) values[static_cast<size_t>(i)] = kUndefinedValue;
      return Data().AddFieldWithValues(name, units, records, std::move(values), 1);
    };
  }
  int applied = 0;
  std::vector<std::string> made;
};

}  // namespace tavlin::test
