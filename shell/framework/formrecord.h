#pragma once
// Moving a window's data-bound controls to and from a record.
#include <QWidget>
#include <vector>

#include "formats/nvproperty.h"
#include "nvcomponents/tnvdatabinding.h"

// The data-bound controls of `window` inside `group` (or `group` itself), in tab order.
std::vector<TNVDataBinding*> NVDataControls(QWidget* window, QWidget* group);

// Checks each control in tab order and stores its value under its field (a control without a
// field is checked only); false at the first failure, which the control reports. Disabled
// controls are stored unchecked.
bool NVCollectAndCheck(QWidget* window, QWidget* group, NVProperty& record);

// Sets each control whose field `record` holds.
void NVFillFromRecord(QWidget* window, QWidget* group, const NVProperty& record);
