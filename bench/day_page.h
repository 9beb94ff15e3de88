#pragma once
// The page the drawing benchmarks draw: four panels on a 1920 x 1080 device, each with
// one line trace of a day of 128 Hz data (a slow wave with noise, like a magnetometer
// component), with its axis ranges set. Built once per program.
#include "data/tavlin_data.h"
#include "plot/tavlin_page.h"

namespace tavlin::bench {

struct DayPage {
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;
  static constexpr int kPanels = 4;

  CTavlinDataset data;
  CTavlinPage page;

  DayPage();
  void Draw(DeviceContext& dc) { page.DrawPage(dc, data, {kWidth, kHeight}); }
};

DayPage& TheDayPage();

}  // namespace tavlin::bench
