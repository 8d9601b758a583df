#include "walk_scene.hpp"

#include <csignal>
#include <memory>
#include <string>

#include "core/failure.hpp"
#include "core/trace.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/texture_atlas.hpp"
#include "engine/graphics/image.hpp"
#include "engine/graphics/text.hpp"
#include "engine/masks/grid.hpp"
#include "engine/sfx.hpp"
#include "engine/tween.hpp"
#include "engine/tweens/misc/multi_var_tween.hpp"
#include "engine/utils/ease.hpp"
#include "engine/utils/input.hpp"
#include "engine/utils/key.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"

VANTREL_DEFINE_CLASS(WalkScene, vantrel::Scene)

namespace {

using vantrel::utils::Input;
using vantrel::utils::Key;

constexpr int kTile = 16;

/// Fades in as it arrives, walks by the arrow keys and stops at walls; the space bar blips.
class Hero : public vantrel::Entity {
public:
    Hero(double x_, double y_, const vantrel::graphics::atlas::AtlasRegionPtr& look)
        : Entity(x_, y_, std::make_shared<vantrel::graphics::Image>(look)), _blip("audio/blip.wav") {
        setHitbox(kTile, kTile);
    }
    void added() override {
        // In the scene now: fade in. ZOD::tween moves fields by name from their values now
        // to the targets, here the image's alpha from 0 to 1 over half a second, eased out
        // (quick, then settling). On the hero's own tweener it runs with the hero's updates
        // and goes with the hero; its end is traced, to the console's log and stdout.
        const auto image = std::static_pointer_cast<vantrel::graphics::Image>(get_graphic());
        image->set_alpha(0);
        const vantrel::TweenValues to{{"alpha", 1}};
        vantrel::TweenOptions options{
            .complete = [](platform::Event&) { vantrel::trace("faded in", {__FILE__, __LINE__, "Hero", "added"}); },
            .ease = &vantrel::utils::Ease::quadOut,
            .tweener = shared_from_this(),
        };
        vantrel::ZOD::tween(image, &to, 0.5, &options);
    }
    void update() override {
        const double step = 2;
        const double dx = (Input::check(Key::RIGHT) - Input::check(Key::LEFT)) * step;
        const double dy = (Input::check(Key::DOWN) - Input::check(Key::UP)) * step;
        moveBy(dx, dy, "wall");
        if (Input::pressed(Key::SPACE)) _blip.play();
    }

private:
    vantrel::Sfx _blip;
};

}  // namespace

void WalkScene::begin() {
    // The map: a Grid of 16-pixel cells from the text asset, one wall sprite per solid cell.
    const auto atlas = vantrel::graphics::atlas::TextureAtlas::loadTexturePacker("sprites/sheet.xml");
    const auto map = platform::Assets::getText("maps/first room.txt");
    if (!map) vantrel::fail("The walker has no map.");
    auto grid = std::make_shared<vantrel::masks::Grid>(20 * kTile, 15 * kTile, kTile, kTile);
    grid->loadFromString(*map);
    auto walls = std::make_shared<vantrel::Entity>(0, 0, nullptr, grid);
    walls->set_type("wall");
    add(walls);
    for (int row = 0; row < 15; ++row)
        for (int column = 0; column < 20; ++column)
            if (grid->getTile(column, row))
                addGraphic(std::make_shared<vantrel::graphics::Image>(atlas->getRegion("wall")), 1, column * kTile,
                           row * kTile);
    add(std::make_shared<Hero>(2 * kTile, 2 * kTile, atlas->getRegion("hero")));
    addGraphic(std::make_shared<vantrel::graphics::Text>("Arrows walk, space blips"), 0, 8, 244);
    vantrel::Sfx("audio/blip.wav").play();
}

void WalkScene::update() {
    Scene::update();
    // A quit signal is the engine's quit, as closing the window is.
    if (_framesLeft > 0 && --_framesLeft == 0) std::raise(SIGTERM);
}
