#pragma once
// Small widgets the analysis dialogs share: spin boxes, radio groups, field-name combos.
#include <initializer_list>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QSpinBox;

namespace tavlin {

QSpinBox* NewSpin(int low, int high, int value);
// A box titled `title` with one radio button per label, ids 0, 1, ... in `group`.
QGroupBox* RadioGroup(const char* title, std::initializer_list<const char*> labels, QButtonGroup* group);
// An editable combo box listing the names, showing `text`.
QComboBox* NamesCombo(const std::vector<std::string>& names, const std::string& text);

}  // namespace tavlin
