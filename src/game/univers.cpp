/*
 * Runs one universe. It is a container entity that puts its words into the scene with their links
 * when it is added, and lays them out on its first update. After that it turns a press on a linked
 * word into a drag zoom, recorded in G. MainScene watches the resulting scale to open the linked
 * universe, and it calls appears and disapears to tween a universe in and out. While a tween runs,
 * update only copies the tweened scale and alpha onto every word. A finished exit calls
 * MainScene::previous, which brings back the parent.
 */
#include "game/univers.hpp"

#include <cstddef>
#include <utility>

#include "core/reflect.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "game/g.hpp"
#include "game/main_scene.hpp"
#include "platform/animator.hpp"

using platform::Animator;
using vantrel::ZOD;
using vantrel::utils::Input;

namespace {
// The tween library moves these by name: plain stores, nothing behind them.
const vantrel::Member kUniversMembers[] = {
    vantrel::reflect::field<&Univers::scale>("scale"),
    vantrel::reflect::field<&Univers::alpha>("alpha"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Univers, vantrel::Entity, kUniversMembers)

Univers::Univers(std::vector<std::shared_ptr<Mot>> leTexte_, std::int32_t idParent_, std::int32_t id_,
                 std::vector<std::int32_t> links_)
    : Entity(0, 0), leTexte(std::move(leTexte_)), idParent(idParent_), id(id_), links(std::move(links_)) {}

Univers::~Univers() = default;

void Univers::added() {
    Entity::added();
    const auto& scene = ZOD::get_scene();
    for (std::size_t i = 0; i < leTexte.size(); ++i) {
        scene->add(leTexte[i]);
        leTexte[i]->link = i < links.size() ? links[i] : -1;
    }
    // Sets the layout's left edge; refreshPositions later replaces y.
    x = G::MARGIN;
    y = G::MARGIN;
}

void Univers::removed() {
    Entity::removed();
    const auto& scene = ZOD::get_scene();
    for (const auto& word : leTexte) scene->remove(word);
}

double Univers::dragZoom(double py, double wordY) {
    // A word y that is zero, negative or NaN gives no zoom, so the division below never sees 0.
    if (!(wordY > 0)) return 1;
    // Example: word at y = 200, pointer at 300 gives 5 × 1.5 − 4 = 3.5. The scale passes 4 once
    // the pointer is below y = 320, and above the word it stays 1.
    return py >= wordY ? 5 * py / wordY - 4 : 1;
}

void Univers::update() {
    Entity::update();
    // The layout runs here instead of in added, and it reads each word's text graphic.
    if (first) {
        first = false;
        refreshPositions();
    }
    // While appears or disapears runs, the words follow the tweened scale and alpha, and presses
    // are ignored.
    if (isTweening) {
        zoomInital(scale, alpha);
        return;
    }
    const auto& scene = ZOD::get_scene();
    const std::int32_t px = scene->get_mouseX();
    const std::int32_t py = scene->get_mouseY();

    for (std::size_t i = 0; i < leTexte.size(); ++i) {
        Mot& word = *leTexte[i];
        if (word.link == -1) continue;
        // A press over a linked word records in G the word's y, its id (its index here) and the
        // universe it opens. A later hit in the same frame overwrites an earlier one.
        if (word.collidePoint(word.x, word.y, px, py) && Input::mousePressed) {
            G::ISZOOMING = true;
            G::CLICKEDYPOSITION = word.y;
            G::IDCLICKED = word.id;
            G::NEXTUNIVERS = i < links.size() ? links[i] : -1;
        }
    }

    // While the button is held, the scale follows how far the pointer is below the pressed word.
    if (G::IDCLICKED != -1 && G::ISZOOMING && Input::mouseDown) {
        zoom(dragZoom(py, G::CLICKEDYPOSITION));
    } else if (G::ISZOOMING && Input::mouseUp && scale > 1) {
        // The release shrinks by a fixed step per frame.
        zoom(scale - 0.5);
    }
    // When the shrink reaches 1, the zoom ends and the press is cleared. Example: released at
    // scale 3, it steps 2.5, 2, 1.5, 1 over four frames.
    if (G::ISZOOMING && scale <= 1 && Input::mouseUp) {
        zoom(1);
        G::ISZOOMING = false;
        G::IDCLICKED = -1;
    }
}

// Only words that already have their text graphic get an alpha; the others are skipped.
void Univers::makeVisible(bool v) {
    for (const auto& word : leTexte)
        if (word->imMot) word->imMot->set_alpha(v ? 1 : 0);
    visible = v;
}

void Univers::zoomInital(double s, double a) {
    // Every word takes the same scale and alpha, the pressed one included.
    for (const auto& word : leTexte) word->zoom(s, a);
}

void Univers::zoom(double s) {
    const std::size_t n = leTexte.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The pressed word scales fully and stays opaque. The others scale at half once s passes
        // 2, and fade as 1/s. Example: s = 4 puts them at scale 2 with alpha 0.25.
        if (static_cast<std::int32_t>(i) == G::IDCLICKED) leTexte[i]->zoom(s, 1);
        else leTexte[i]->zoom(s > 2 ? s * 0.5 : 1, 1 / s);
    }
    scale = s;
}

void Univers::refreshPositions() {
    // The height pass reads word 1 and the placing pass reads word i + 1, so with fewer than two
    // words nothing is placed.
    if (leTexte.size() < 2) return;
    // Uses the engine's size when there is no screen.
    const double W = ZOD::screen ? ZOD::screen->width : ZOD::width;
    const double H = ZOD::screen ? ZOD::screen->height : ZOD::height;
    const double M = G::MARGIN;
    const std::size_t n = leTexte.size();
    auto text = [&](std::size_t i) -> vantrel::graphics::Text& { return *leTexte[i]->imMot; };

    // The height estimate steps by a fixed amount per word, not by its width.
    double cx = x + text(0).get_width() * 0.5;
    double h = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (text(i).get_scaledWidth() + cx >= W - M) {
            h += leTexte[i]->size * 0.5 + M;
            cx = x;
        } else {
            cx += text(i).get_size() * 0.5 + M * 0.5;
        }
    }
    // Roughly centres the block. Example: H = 640, M = 25, two wraps of size-24 words give h = 2 ×
    // (12 + 25) = 74, so y = 320 − 74 − 24 − 50 = 172.
    y = H * 0.5 - h - leTexte[1]->size - 2 * M;

    double cy = y;
    cx = x + text(0).get_width() * 0.5;
    // The last word, the note, keeps its place at (0, 0).
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (text(i).get_scaledWidth() + cx >= W - M) {
            // cx is a word's centre, because each word's origin is its middle. A wrapped word's
            // centre sits half its width in from M, and each line is size / 2 + M lower.
            cx = leTexte[i]->width * 0.5 + M;
            cy += leTexte[i]->size * 0.5 + M;
        }
        leTexte[i]->setPosition(cx, cy);
        // Moves from this word's centre to the next: half of each text width plus a gap of M / 3.
        cx += text(i).textWidth * 0.5 + M / 3 + text(i + 1).textWidth * 0.5;
    }
}

void Univers::appears(double from, double to) {
    scale = from;
    alpha = 0;
    isTweening = true;
    // The weak handle lets a universe freed during the 0.5 s tween skip stopTween.
    std::weak_ptr<Entity> self = weak_from_this();
    Animator::tween(shared_from_this(), 0.5, {{"scale", to}, {"alpha", 1}})->onComplete([self] {
        if (auto u = std::static_pointer_cast<Univers>(self.lock())) u->stopTween();
    });
}

void Univers::stopTween() { isTweening = false; }

// The exit shrinks from from to to with quadIn easing while fading out; stopTweenD then swaps in
// the parent.
void Univers::disapears(double from, double to) {
    scale = from;
    alpha = 1;
    isTweening = true;
    std::weak_ptr<Entity> self = weak_from_this();
    Animator::tween(shared_from_this(), 0.5, {{"scale", to}, {"alpha", 0}})
        ->onComplete([self] {
            if (auto u = std::static_pointer_cast<Univers>(self.lock())) u->stopTweenD();
        })
        .ease(platform::easing::quadIn);
}

void Univers::stopTweenD() {
    // Works only inside a MainScene. previous removes this universe and makes its parent appear
    // from scale 10.
    if (auto* scene = dynamic_cast<MainScene*>(ZOD::get_scene().get())) scene->previous(id, idParent);
    isTweening = false;
}
