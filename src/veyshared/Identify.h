#pragma once

#include "veyshared/LibraryObject.h"

namespace vey {

// A library's version object, checked by the program at start-up. This one is the shared
// library's; each other library has its own Identify derived from it.
class Identify : public LibraryObject {
public:
    virtual QString version() const;
};

} // namespace vey
