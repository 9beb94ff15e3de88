#pragma once
// The two lists of the lock-axis dialog: one slot per panel of the page, in page order,
// in each list. A panel's name stands in the locked list when its Y range is locked and
// in the unlocked list otherwise; the other slot is empty, so the lists stay aligned.
#include <string>
#include <vector>

namespace tavlin {

class CTavlinPage;

class LockAxisLists {
 public:
  explicit LockAxisLists(const CTavlinPage& page);

  const std::vector<std::string>& unlocked() const { return unlocked_; }
  const std::vector<std::string>& locked() const { return locked_; }
  // Moves the named slots among the rows to the other list; empty slots and rows outside
  // the lists are skipped.
  void Lock(const std::vector<int>& rows);
  void Unlock(const std::vector<int>& rows);
  // Every panel's LockedYRange: set exactly when its locked slot holds its name.
  void ApplyTo(CTavlinPage& page) const;

 private:
  static void Move(std::vector<std::string>& from, std::vector<std::string>& to, const std::vector<int>& rows);

  std::vector<std::string> unlocked_;
  std::vector<std::string> locked_;
};

}  // namespace tavlin
