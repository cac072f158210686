#pragma once

#include "platform/FrontmostApplication.h"

// A frontmost application that tests set by hand.
class FixedFrontmostApplication : public FrontmostApplication {
public:
    std::optional<Identity> frontmost() const override { return application; }

    std::optional<Identity> application;
};
