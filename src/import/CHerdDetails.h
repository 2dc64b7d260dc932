#pragma once

#include "veyanimals/CHerdDetails.h"

namespace import {

// The herd header lives with the herd object model, where the readers fill it.
using CHerdDetails = veyanimals::CHerdDetails;

} // namespace import
