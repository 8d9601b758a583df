// The shape-pair table: which mask kinds collide with which, and whose test runs. A mask
// built as `self` holds the rows of its own kind and of every kind it derives from; for
// a.collide(b), a's rows are searched under b's exact class name first, then b's under
// a's, and a pair found in neither answers false. A new mask kind adds its rows here.
#include <span>
#include <type_traits>

#include "engine/mask.hpp"
#include "engine/masks/circle.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/mask_cast.hpp"
#include "engine/masks/masklist.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/masks/polygon.hpp"
#include "engine/masks/sloped_grid.hpp"

namespace vantrel {

namespace {

using namespace masks;

/// The test that runs the member `test` of the receiving mask, through its virtual slot, with
/// the other mask cast (checked) to the member's parameter type.
template <auto test>
struct Run;
template <class Self, class Other, bool (Self::*test)(Other&)>
struct Run<test> {
    static bool run(Mask& self, Mask& other) {
        if constexpr (std::is_same_v<Other, Mask>) return (static_cast<Self&>(self).*test)(other);
        else return (static_cast<Self&>(self).*test)(maskCast<Other>(other));
    }
};
template <auto test>
constexpr Mask::Test run = &Run<test>::run;

constexpr Mask::Pair kShapePairs[] = {
    // receiving kind      other mask's class      test
    {Mask::kClassName, Mask::kClassName, run<&Mask::collideMask>},
    {Mask::kClassName, Masklist::kClassName, run<&Mask::collideMasklist>},
    {Hitbox::kClassName, Hitbox::kClassName, run<&Hitbox::collideHitbox>},
    {Circle::kClassName, Circle::kClassName, run<&Circle::collideCircle>},
    {Circle::kClassName, Grid::kClassName, run<&Circle::collideGrid>},
    {Circle::kClassName, SlopedGrid::kClassName, run<&Circle::collideSlopedGrid>},
    {Grid::kClassName, Pixelmask::kClassName, run<&Grid::collidePixelmask>},
    {Grid::kClassName, Grid::kClassName, run<&Grid::collideGrid>},
    {Polygon::kClassName, Grid::kClassName, run<&Polygon::collideGrid>},
    {Polygon::kClassName, Circle::kClassName, run<&Polygon::collideCircle>},
    {Polygon::kClassName, Polygon::kClassName, run<&Polygon::collidePolygon>},
    {Pixelmask::kClassName, Pixelmask::kClassName, run<&Pixelmask::collidePixelmask>},
    // SlopedGrid and Masklist add no rows: a sloped grid is tested by others, and a list
    // answers every test itself (it overrides collide).
};

}  // namespace

std::span<const Mask::Pair> Mask::shapePairs() { return kShapePairs; }

}  // namespace vantrel
