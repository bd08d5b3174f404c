#pragma once
// The test workbook written at build time from fixture/ (same layout as the program's own:
// sheets 1-6 and 9 fixed, suppliers on 7/8, 10/11 and 12/13).
#include "base/FileUtils.h"
#include "platform/spreadsheet/Workbook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> FixtureWorkbookBytes() {
  std::string Bytes;
  if (ReadWholeFile(KESAN_FIXTURE_WORKBOOK, Bytes) != TReadResult::Ok)
    ADD_FAILURE() << "cannot read " << KESAN_FIXTURE_WORKBOOK;
  return {Bytes.begin(), Bytes.end()};
}

inline const TWorkbook& FixtureWorkbook() {
  static const TWorkbook Book = [] {
    TWorkbook B;
    std::string Error;
    if (!B.LoadFromBytes(FixtureWorkbookBytes(), Error))
      ADD_FAILURE() << "fixture workbook: " << Error;
    return B;
  }();
  return Book;
}
