#pragma once

// Column values of the run's row sets, where a Null stands for "nothing": 0, "" or date 0.

#include "vb/BlankValues.h"

namespace import {

using vb::blank::dateOf;
using vb::blank::real;
using vb::blank::text;
using vb::blank::whole;

} // namespace import
