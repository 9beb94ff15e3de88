#pragma once
// Settings by (section, key) under the application's key. Only the application object
// reads and writes it; engine code sees the settings as plain data.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tavlin {

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual int GetInt(std::string_view section, std::string_view key, int fallback) const = 0;
  virtual std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const = 0;
  virtual bool Contains(std::string_view section, std::string_view key) const = 0;
  virtual void SetInt(std::string_view section, std::string_view key, int value) = 0;
  virtual void SetString(std::string_view section, std::string_view key, std::string_view value) = 0;
  virtual void Remove(std::string_view section, std::string_view key) = 0;
  // Writes pending changes to the medium; false with a message when that fails.
  virtual bool Flush(std::string* error) = 0;

  // Doubles are kept as text, written so that they read back to the same value.
  double GetDouble(std::string_view section, std::string_view key, double fallback) const;
  void SetDouble(std::string_view section, std::string_view key, double value);
};

// Keeps everything in memory (the default for tests that need no file).
class MemoryProfileStore : public ProfileStore {
 public:
  int GetInt(std::string_view section, std::string_view key, int fallback) const override;
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const override;
  bool Contains(std::string_view section, std::string_view key) const override;
  void SetInt(std::string_view section, std::string_view key, int value) override;
  void SetString(std::string_view section, std::string_view key, std::string_view value) override;
  void Remove(std::string_view section, std::string_view key) override;
  bool Flush(std::string*) override { return true; }

 protected:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::string> values_;
};

// A section, key or value as the text of one line of an INI file: a line break in it
// would start a line of its own (a value could write keys), and an equals sign in a key
// would end the key. Backslash, line feed, carriage return and equals sign become \\, \n,
// \r and \e.
std::string IniEscaped(std::string_view text);
std::string IniUnescaped(std::string_view text);

// An INI file: "[Section]" lines and "key=value" lines, escaped (IniEscaped), read when
// opened and written back by Flush (to a temporary file renamed over the old one).
class IniProfileStore : public MemoryProfileStore {
 public:
  explicit IniProfileStore(std::string path);
  bool Flush(std::string* error) override;

 private:
  std::string path_;
};

}  // namespace tavlin
