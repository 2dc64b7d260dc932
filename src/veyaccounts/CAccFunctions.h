#pragma once

#include "veyshared/LibraryObject.h"

namespace veyaccounts {

// The accounts routines of the accounts library ("AccFuncs"). The program creates it at start-up;
// no member is called by the program itself.
class CAccFunctions : public vey::LibraryObject {
public:
};

} // namespace veyaccounts
