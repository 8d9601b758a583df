#pragma once
#include <cstdint>

#include "core/object.hpp"

namespace vantrel::utils {

/// One finger on the screen, from its begin event to its end event.
class Touch : public Object {
    VANTREL_OBJECT("com.vantrel.utils.Touch")
public:
    Touch(double x, double y, std::int32_t id);

    std::int32_t id;
    /// Screen coordinates (stage position over the screen's full scale).
    double x, y;
    /// Seconds since the touch began.
    double time = 0;

    /// Adds the step's elapsed time.
    virtual void update();
    /// True until the first update after the touch began.
    virtual bool get_pressed() const;
    virtual double get_sceneY() const;
    virtual double get_sceneX() const;
};

}  // namespace vantrel::utils
