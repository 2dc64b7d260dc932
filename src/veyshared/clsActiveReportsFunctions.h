#pragma once

#include "veyshared/LibraryObject.h"

namespace vey {

// The report routines of the shared library ("ARFuncs"). The program only creates it and hands it
// to library instances; no member is called.
class clsActiveReportsFunctions : public LibraryObject {
public:
};

} // namespace vey
