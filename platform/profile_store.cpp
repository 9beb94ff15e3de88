/*
 * Keeps settings in a map ordered by section and key and, for an INI file, carries them between
 * the map and the disk. The constructor reads the file once; getters and setters then work on the
 * map alone, so a change reaches the file only through Flush, which writes the whole map. Numbers
 * are kept as text and parsed at each read.
 */
#include "platform/profile_store.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/replacing_path.h"

namespace tavlin {

namespace {

// Skips leading blanks and ignores what follows the number: " 42px" gives 42. Text with no number,
// or one out of range for an int, gives false and leaves *value alone.
bool ParseInt(std::string_view text, int* value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end != text.data();
}

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string IniEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += "\\e"; break;
      default: out += c;
    }
  }
  return out;
}

std::string IniUnescaped(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\' || k + 1 == text.size()) {
      out += text[k];
      continue;
    }
    const char next = text[++k];
    // A character with no escape of its own stands for itself: "C:\temp" becomes "C:temp", and a
    // doubled backslash becomes one.
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'e' ? '=' : next;
  }
  return out;
}

namespace {

// Where the key of a "key=value" line ends: at its first equals sign not escaped.
size_t KeyEnd(std::string_view line) {
  for (size_t k = 0; k < line.size(); ++k) {
    // Steps over the escaped character as well: in "a\eb=1" the key ends at index 4.
    if (line[k] == '\\') {
      ++k;
    } else if (line[k] == '=') {
      return k;
    }
  }
  return std::string_view::npos;
}

}  // namespace

double ProfileStore::GetDouble(std::string_view section, std::string_view key, double fallback) const {
  if (!Contains(section, key)) return fallback;
  const std::string text = GetString(section, key, "");
  double value = fallback;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end != text.data() ? value : fallback;
}

void ProfileStore::SetDouble(std::string_view section, std::string_view key, double value) {
  char buffer[64];
  // Without a precision to_chars writes the shortest text that reads back to the same double, 0.1
  // as "0.1", whatever the locale.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  SetString(section, key, error == std::errc() ? std::string_view(buffer, static_cast<size_t>(end - buffer)) : "0");
}

int MemoryProfileStore::GetInt(std::string_view section, std::string_view key, int fallback) const {
  auto found = values_.find(Key(section, key));
  int value = fallback;
  // A stored text that does not parse counts as missing.
  if (found == values_.end() || !ParseInt(found->second, &value)) return fallback;
  return value;
}

std::string MemoryProfileStore::GetString(std::string_view section, std::string_view key,
                                          std::string_view fallback) const {
  auto found = values_.find(Key(section, key));
  return found == values_.end() ? std::string(fallback) : found->second;
}

bool MemoryProfileStore::Contains(std::string_view section, std::string_view key) const {
  return values_.count(Key(section, key)) != 0;
}

void MemoryProfileStore::SetInt(std::string_view section, std::string_view key, int value) {
  values_[Key(section, key)] = std::to_string(value);
}

void MemoryProfileStore::SetString(std::string_view section, std::string_view key, std::string_view value) {
  values_[Key(section, key)] = std::string(value);
}

void MemoryProfileStore::Remove(std::string_view section, std::string_view key) { values_.erase(Key(section, key)); }

IniProfileStore::IniProfileStore(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_);
  std::string line, section;
  // A file that cannot be opened yields no lines, and the store starts empty.
  while (std::getline(in, line)) {
    std::string_view text = TrimLineEnd(line);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      section = IniUnescaped(text.substr(1, text.size() - 2));
      continue;
    }
    const size_t equals = KeyEnd(text);
    if (equals == std::string_view::npos) continue;
    // A key that comes twice in a section keeps its last value; keys before the first header go
    // under the empty section name.
    values_[Key(section, IniUnescaped(text.substr(0, equals)))] = IniUnescaped(text.substr(equals + 1));
  }
}

bool IniProfileStore::Flush(std::string* error) {
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(path_, PermissionsForReplacing(path_), temporary);
  if (descriptor < 0) {
    if (error) *error = "cannot write beside " + path_ + ": " + std::strerror(errno);
    return false;
  }
  ::close(descriptor);
  {
    std::ofstream out(temporary, std::ios::trunc);
    std::string section;
    bool first = true;
    for (const auto& [key, value] : values_) {
      // The map keeps the keys of a section together, so each section gets one header. The first
      // flag gives one even to an empty section name, which equals the initial value of section.
      if (first || key.first != section) {
        out << (first ? "" : "\n") << '[' << IniEscaped(key.first) << "]\n";
        section = key.first;
        first = false;
      }
      out << IniEscaped(key.second) << '=' << IniEscaped(value) << '\n';
    }
    // Flushed before the check, so that a failed write shows here, while the old file is still in
    // place.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
    if (error) *error = "cannot replace " + path_;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tavlin
