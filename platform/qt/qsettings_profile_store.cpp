/*
 * Keeps program settings in one QSettings object, opened by the constructor for a fixed
 * organisation and the given application. Readers and writers build the same joined key, so a
 * value set under a section and key is found again there. Setters leave it to QSettings when to
 * write; Flush forces the write and reports whether it worked.
 */
#include "platform/qt/qsettings_profile_store.h"

#include <QSettings>
#include <QString>

#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {
QString KeyOf(std::string_view section, std::string_view key) { return ToQString(section) + '/' + ToQString(key); }
}  // namespace

QSettingsProfileStore::QSettingsProfileStore(const std::string& application)
    : settings_(std::make_unique<QSettings>(QStringLiteral("KSRL"), QString::fromStdString(application))) {}

// Defined where QSettings is complete: the header only forward-declares it, and unique_ptr needs
// the full type to delete it.
QSettingsProfileStore::~QSettingsProfileStore() = default;

int QSettingsProfileStore::GetInt(std::string_view section, std::string_view key, int fallback) const {
  bool ok = false;
  // A missing key and a value that is no number, such as "abc", both leave ok false and so give
  // the fallback.
  const int value = settings_->value(KeyOf(section, key)).toInt(&ok);
  return ok ? value : fallback;
}

std::string QSettingsProfileStore::GetString(std::string_view section, std::string_view key,
                                             std::string_view fallback) const {
  const QVariant value = settings_->value(KeyOf(section, key));
  // Tests for presence, not emptiness: a stored empty string is returned as it is.
  return value.isValid() ? value.toString().toStdString() : std::string(fallback);
}

bool QSettingsProfileStore::Contains(std::string_view section, std::string_view key) const {
  return settings_->contains(KeyOf(section, key));
}

void QSettingsProfileStore::SetInt(std::string_view section, std::string_view key, int value) {
  settings_->setValue(KeyOf(section, key), value);
}

void QSettingsProfileStore::SetString(std::string_view section, std::string_view key, std::string_view value) {
  settings_->setValue(KeyOf(section, key), ToQString(value));
}

void QSettingsProfileStore::Remove(std::string_view section, std::string_view key) {
  settings_->remove(KeyOf(section, key));
}

bool QSettingsProfileStore::Flush(std::string* error) {
  settings_->sync();
  if (settings_->status() == QSettings::NoError) return true;
  if (error) *error = "cannot write the settings to " + settings_->fileName().toStdString();
  return false;
}

}  // namespace tavlin
