#pragma once

// Gives the interface size back when a test that changed it ends.

#include "ui/interface_scale.h"

namespace pqtest {

class ScaleGuard {
public:
    ScaleGuard() : saved_(pq::InterfaceScale()) {}
    ~ScaleGuard() { pq::SetInterfaceScale(saved_); }
    ScaleGuard(const ScaleGuard&) = delete;
    ScaleGuard& operator=(const ScaleGuard&) = delete;

private:
    double saved_;
};

} // namespace pqtest
