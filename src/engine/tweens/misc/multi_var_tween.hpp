#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object.hpp"
#include "engine/tween.hpp"

namespace vantrel {

/// Target values by field name, kept in the order given.
struct TweenValues {
    std::vector<std::pair<std::string, double>> fields;

    TweenValues() = default;
    TweenValues(std::initializer_list<std::pair<std::string, double>> list) : fields(list) {}
};

}  // namespace vantrel

namespace vantrel::tweens::misc {

/// Moves numeric fields of an object, by name, from their values when `tween` is called to
/// the given targets. Inert until `tween` is called.
class MultiVarTween : public Tween {
    VANTREL_OBJECT("com.vantrel.tweens.misc.MultiVarTween")
public:
    explicit MultiVarTween(platform::Listener complete = {}, TweenType type = TweenType::Persist);

    void update() override;
    /// Records each field's start and range and starts. The start is what the field's
    /// writes store (the stored field behind a property that has one, else the value
    /// read through the property). A name the object lacks (or a null object) reads as
    /// 0 and is never written. A null `values` fails with
    /// "Unsupported MultiVar properties container - use Object containing key/value pairs.";
    /// a field reading NaN fails with `The property "<name>" is not numeric.`, keeping the
    /// fields recorded before it and leaving the tween unstarted.
    virtual void tween(const std::shared_ptr<Object>& object, const TweenValues* values, double duration,
                       utils::EaseFn ease = {});

protected:
    // Only watched: the tween must not keep its target alive.
    std::weak_ptr<Object> _object;
    std::vector<std::string> _vars;
    std::vector<double> _start;
    std::vector<double> _range;
    // Each field's member, resolved once; null when the object cannot write it.
    std::vector<const Member*> _members;
};

}  // namespace vantrel::tweens::misc
