#pragma once
// Opens a PDS product for reading and reads its label, with the statement echo off and
// the diagnostics captured instead of printed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pds/pds_label.h"

namespace tavlin::test {

inline std::unique_ptr<PdsLabel> OpenAndReadProduct(const std::string& product, bool pds4 = false,
                                                    std::string* diagnostics = nullptr) {
  auto label = pds_product_open(product, PDS_ACCESS_READ);
  if (!label) return label;
  label->pds4 = pds4;
  label->echo_statements = false;
  testing::internal::CaptureStderr();
  pds_label_read(label.get());
  const std::string captured = testing::internal::GetCapturedStderr();
  if (diagnostics) *diagnostics = captured;
  return label;
}

}  // namespace tavlin::test
