#pragma once

#include "veyshared/Identify.h"

namespace veylinks {

// This library's version object, checked by the program at start-up.
class Identify : public vey::Identify {
public:
    QString version() const override;
};

} // namespace veylinks
