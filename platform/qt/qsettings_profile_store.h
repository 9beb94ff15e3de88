#pragma once
// The settings of the program in QSettings under organisation "KSRL".
#include <memory>
#include <string>

#include "platform/profile_store.h"

class QSettings;

namespace tavlin {

class QSettingsProfileStore : public ProfileStore {
 public:
  // application: "TAVLIN" for the program's own settings; other keys the program reads
  // (the data-flow tool's, the update key) live under their own application names.
  explicit QSettingsProfileStore(const std::string& application);
  ~QSettingsProfileStore() override;

  int GetInt(std::string_view section, std::string_view key, int fallback) const override;
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const override;
  bool Contains(std::string_view section, std::string_view key) const override;
  void SetInt(std::string_view section, std::string_view key, int value) override;
  void SetString(std::string_view section, std::string_view key, std::string_view value) override;
  void Remove(std::string_view section, std::string_view key) override;
  bool Flush(std::string* error) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace tavlin
