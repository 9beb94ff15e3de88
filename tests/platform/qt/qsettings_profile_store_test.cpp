/*
 * Writes an int, a UTF-8 string and a double through one store, removes a fourth key, flushes, and
 * reads back through a second store of the same name. The path must be set before the first store
 * exists, since Qt applies it only to QSettings objects created afterwards. Absent keys and text
 * that is no number come back as the caller's default.
 */
#include "platform/qt/qsettings_profile_store.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>

#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

TEST(QSettingsProfileStore, RoundTripsUnderTheOrganisationAndApplication) {
  test::EnsureQtApplication();
  test::TempDir dir;
  // Keeps the user's own settings out of reach.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.path().string()));
  {
    QSettingsProfileStore store("TAVLIN");
    store.SetInt("Settings", "PageUp", 3);
    store.SetString("Paths", "Data", "/home/x/\xC3\xA9t\xC3\xA9");
    // The sum is 0.30000000000000004, so the exact comparison below fails if the store shortens it
    // to 0.3.
    store.SetDouble("FFT", "Overlap", 0.1 + 0.2);
    store.SetInt("Settings", "Gone", 1);
    store.Remove("Settings", "Gone");
    std::string error;
    ASSERT_TRUE(store.Flush(&error)) << error;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "KSRL" / "TAVLIN.conf"));
  const QSettingsProfileStore store("TAVLIN");
  EXPECT_EQ(store.GetInt("Settings", "PageUp", 0), 3);
  EXPECT_EQ(store.GetString("Paths", "Data", ""), "/home/x/\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(store.GetDouble("FFT", "Overlap", 0), 0.1 + 0.2);
  EXPECT_FALSE(store.Contains("Settings", "Gone"));
  EXPECT_EQ(store.GetInt("Paths", "Data", -1), -1);                                 // not a number
  EXPECT_EQ(QSettingsProfileStore("Update").GetInt("Settings", "PageUp", -2), -2);  // another application
}

}  // namespace
}  // namespace tavlin
