#pragma once
#include <memory>

#include "core/object.hpp"

namespace vantrel {

class Tween;

/// Owns a list of tweens and advances them; base of Scene and Entity. The list is linked
/// through the tweens themselves, newest at the head, so adding, removing and walking
/// allocate nothing.
class Tweener : public Object {
    VANTREL_OBJECT("com.vantrel.Tweener")
public:
    Tweener() = default;
    /// Unlinks and unpins the tweens still held, so none keeps a dangling parent.
    ~Tweener() override;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    bool active = true;
    bool autoClear = false;

    virtual bool get_hasTween() const { return _tween != nullptr; }
    bool hasTween() const { return get_hasTween(); }
    /// Advances every active tween once, newest first, and finishes those that reached
    /// their end.
    virtual void updateTweens();
    /// Removes every tween.
    virtual void clearTweens();
    /// Fails with "Core object does not contain Tween." unless this tweener holds it.
    virtual std::shared_ptr<Tween> removeTween(const std::shared_ptr<Tween>& tween);
    /// Fails with "Cannot add a Tween object more than once." when it is in any tweener.
    virtual std::shared_ptr<Tween> addTween(const std::shared_ptr<Tween>& tween, bool start = false);
    /// Hook for Scene and Entity; the tweener never calls it.
    virtual void update() {}

private:
    /// The membership reference of a linked tween (null for none): walks hold it so a
    /// callback cannot free the tween under them.
    static std::shared_ptr<Tween> held(Tween* tween);

    Tween* _tween = nullptr;
};

using TweenerPtr = std::shared_ptr<Tweener>;

}  // namespace vantrel
