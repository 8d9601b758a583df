#pragma once
#include <typeinfo>

#include "core/failure.hpp"
#include "engine/mask.hpp"

namespace vantrel::masks {

/// The mask as a T, checked: a mask that only carries T's class name, or is no T at all,
/// fails with "Invalid Cast" instead of being reinterpreted.
template <class T>
T& maskCast(Mask& m) {
    // The usual case, an object of exactly T, is settled by its type alone; anything else
    // goes through the full dynamic check.
    if (typeid(m) == typeid(T)) return static_cast<T&>(m);
    if (auto* p = dynamic_cast<T*>(&m)) return *p;
    fail("Invalid Cast");
}

template <class T>
T& maskCast(Mask* m) {
    if (!m) fail("Invalid Cast");
    return maskCast<T>(*m);
}

}  // namespace vantrel::masks
