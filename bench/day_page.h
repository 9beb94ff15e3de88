#pragma once
// The page the drawing benchmarks draw: four panels on a 1920 x 1080 device, each with
// one line trace of a day of 128 Hz data (a slow wave with noise, like a magnetometer
// component), with its axis ranges set. Built once per program.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/tavlin_page.h"

namespace tavlin::bench {

// Component `component` of record `record` of the day: a slow wave with noise, like a
// magnetometer's.
double DayComponent(int64_t record, int component);

// A panel for each Y field, stacked on a page of the given size, each with one line trace
// of it against the time field over all its records, ranges set.
void AddStackedLinePanels(CTavlinPage& page, const CTavlinDataset& data, std::string_view xName,
                          const std::vector<std::string>& yNames, Size size);

struct DayPage {
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;
  static constexpr int kPanels = 4;

  CTavlinDataset data;
  CTavlinPage page;

  // The first day of data starts here (seconds).
  static constexpr double kStart = 1.0e9;

  DayPage();
  void Draw(DeviceContext& dc) { page.DrawPage(dc, data, {kWidth, kHeight}); }
  // Shows [start, start + seconds) in every panel, as a zoom or a page step leaves the
  // page: the X range and its ticks set, the Y ranges kept.
  void ShowWindow(double start, double seconds);
  // The records of [start, start + seconds).
  std::pair<int64_t, int64_t> RecordsOf(double start, double seconds) const;
  // One plain pass that reads the X and Y values of records [first, last) of every panel:
  // the reference of the drawing figures.
  double ReadPass(int64_t first, int64_t last) const;
};

DayPage& TheDayPage();

}  // namespace tavlin::bench
