#pragma once
// Reading the committed expectations of tests/analysis/oracles/*.py: one named row of numbers
// per line ("name v0 v1 ...").
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tavlin::test {

inline std::map<std::string, std::vector<double>> ReadNamedRows(const std::string& relativePath) {
  std::ifstream file(SourcePath(relativePath));
  std::map<std::string, std::vector<double>> rows;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    for (double v; in >> v;) rows[name].push_back(v);
  }
  return rows;
}

// Each value within tolerance x max(1, |expected|); an expected 1e99 must be exactly 1e99.
inline void ExpectRelativelyClose(const std::vector<double>& actual, const std::vector<double>& expected,
                                  double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (expected[i] == 1e99) {
      EXPECT_EQ(actual[i], 1e99) << "at " << i;
    } else {
      EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i]))) << "at " << i;
    }
  }
}

}  // namespace tavlin::test
