/*
 * Runs the game's single scene: begin builds the background, the back button and one universe per
 * node-table entry, then after 0.8 s launchGame shows universe 0. Each update reads the pointer.
 * While no word is being zoomed, an upward swipe of more than 100 from the reference height sends
 * the current universe back toward its parent. While a zoom runs, a universe scale above 4 swaps
 * in the linked universe. G carries the state shared between this scene and the Univers on screen,
 * and each press leaves a fading ripple.
 */
#include "game/main_scene.hpp"

#include <cstddef>
#include <utility>

#include "core/failure.hpp"
#include "engine/screen.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "game/g.hpp"
#include "game/node_table.hpp"
#include "game/sound_manager.hpp"
#include "platform/animator.hpp"

VANTREL_DEFINE_CLASS(MainScene, vantrel::Scene)

using platform::Animator;
using vantrel::ZOD;
using vantrel::graphics::Backdrop;
using vantrel::graphics::Image;
using vantrel::utils::Input;

namespace {

constexpr const char* kBackground = "graphics/bg.png";
constexpr const char* kBackButton = "graphics/backbutton.png";

// A picture the game cannot start without: a clear failure that names the file, before
// anything is built from it.
const std::string& required(const std::string& id) {
    if (!ZOD::getBitmap(id)) vantrel::fail("Cannot load the image \"" + id + "\".");
    return id;
}

}  // namespace

MainScene::MainScene() : background(std::make_shared<Backdrop>(required(kBackground))) {}

MainScene::~MainScene() = default;

Univers* MainScene::current() const {
    const std::int32_t id = G::CURRENTUNIVERS;
    // Covers the -1 held before the launch and any id past the table; the sign is checked before
    // the cast, so the size comparison is made unsigned.
    if (id < 0 || static_cast<std::size_t>(id) >= arrUnivers.size()) return nullptr;
    return arrUnivers[static_cast<std::size_t>(id)].get();
}

void MainScene::begin() {
    Scene::begin();
    windowResized();  // the size the first swipe reference is read at
    SoundManager::initSounds();
    addGraphic(background);
    // Emptied before rebuilding, so a second begin cannot append a second set of universes after
    // the first and break the rule that the index is the id.
    arrUnivers.clear();

    imBoutonRetour = std::make_shared<Image>(required(kBackButton));
    imBoutonRetour->centerOrigin();
    boutonRetour = addGraphic(imBoutonRetour);
    boutonRetour->set_type("back");
    boutonRetour->collidable = true;
    boutonRetour->width = 90;
    boutonRetour->height = 90;
    boutonRetour->originX = 45;
    boutonRetour->originY = -45;
    // Placed at the bottom centre of the screen size read now; nothing in the scene moves it
    // later.
    boutonRetour->x = ZOD::screen->width * 0.5;
    boutonRetour->y = ZOD::screen->height;

    // Built in table order, so arrUnivers[i] is the universe with id i (wellFormed proves that
    // entry i has id i).
    for (const auto& entry : NodeTable::entries()) {
        auto words = creationUnivers(std::string(entry.text), entry.title);
        arrUnivers.push_back(
            std::make_shared<Univers>(std::move(words), entry.parent, entry.id, NodeTable::linksArray(entry)));
    }

    // The weak handle expires with the scene, so a scene destroyed during the 0.8 s wait is never
    // called.
    Animator::timer(0.8)->onComplete([alive = std::weak_ptr<MainScene*>(_self)] {
        if (auto self = alive.lock()) (*self)->launchGame();
    });
}

std::vector<std::shared_ptr<Mot>> MainScene::creationUnivers(const std::string& text, bool isTitle) {
    // The shared buffers are reset first: each call returns a fresh list, and word ids restart at
    // 0 so that they match the indices of the links array.
    _motTmp.clear();
    _arrMots = {};
    compteurMots = 0;
    const std::int32_t size = isTitle ? 130 : 24;
    auto endWord = [&] {
        _arrMots.push_back(std::make_shared<Mot>(-1, compteurMots, _motTmp, size));
        ++compteurMots;
        _motTmp.clear();
    };
    // Byte by byte: a space is one byte in UTF-8, so no longer character is ever cut.
    for (char c : text) {
        if (c == ' ') endWord();
        else _motTmp += c;
    }
    // The last word, the note, has no space after it, so it is closed here. Example: "Down ♪"
    // gives "Down" with id 0 and "♪" with id 1.
    endWord();
    return _arrMots;
}

void MainScene::launchGame() {
    // Only G::staticInit sets FIRST again, so the start sound plays once per process, even if the
    // scene is rebuilt.
    if (G::FIRST) {
        G::FIRST = false;
        SoundManager::playFY();
    }
    add(arrUnivers.at(0));
    arrUnivers.at(0)->appears(0, 1);
    // From here current() returns universe 0. Its parent is -1, so the swipe never leaves it.
    G::CURRENTUNIVERS = 0;
}

void MainScene::update() {
    Scene::update();
    // Called every frame while universe 1 is on screen; the check inside music() stops the loop
    // from restarting.
    if (G::CURRENTUNIVERS == 1) SoundManager::music();
    if (imBoutonRetour) imBoutonRetour->set_visible(G::UNIVERSPRECEDENT != nullptr);

    const std::int32_t px = get_mouseX();
    const std::int32_t py = get_mouseY();
    // A resize rescales the screen and so moves the pointer's scene position with no
    // input: the new position is the swipe's reference, and no flick is read into it.
    if (windowResized()) oldY = py;
    if (!G::ISZOOMING) {
        // A press sets the reference height. Example: pressed at y = 500, the swipe fires once the
        // pointer reaches y = 399, where 500 > 399 + 100.
        if (Input::mousePressed) {
            oldY = py;
        } else if (oldY > py + 100) {
            // Before the launch no universe is current, and the swipe does nothing.
            Univers* cur = current();
            // The root has idParent -1, and a universe that is still tweening is skipped, so a
            // second exit cannot start. Resetting oldY makes one swipe back out by one level only.
            if (cur && cur->idParent != -1 && !cur->isTweening) {
                SoundManager::playBack();
                oldY = py;
                cur->disapears(1, 0);
            }
        }
    } else {
        Univers* cur = current();
        // During the drag, scale comes from Univers::zoom. next calls G::RESET, which clears
        // ISZOOMING and IDCLICKED, so this fires once per press.
        if (cur && cur->scale > 4 && !G::NEXT && G::IDCLICKED != -1) {
            G::NEXT = true;
            SoundManager::playOn();
            next(G::CURRENTUNIVERS, G::NEXTUNIVERS);
        }
    }
    if (Input::mousePressed) touch(px, py);
    // A release also resets the reference, so a swipe is measured from where the pointer was let
    // go.
    if (Input::mouseUp) oldY = py;
}

bool MainScene::windowResized() {
    // Compares with the size stored at the last call. The call in begin stores the first size, so
    // update reports only later changes.
    if (ZOD::windowWidth == _windowWidth && ZOD::windowHeight == _windowHeight) return false;
    _windowWidth = ZOD::windowWidth;
    _windowHeight = ZOD::windowHeight;
    return true;
}

void MainScene::next(std::int32_t cur, std::int32_t target) {
    // The linked universe grows in from scale 0; previous uses 10, so a parent shrinks in from
    // large instead.
    replace(cur, target, 0);
    G::CURRENTUNIVERS = target;
    // Clears the press, so the new universe starts with no zoom running.
    G::RESET();
}

void MainScene::previous(std::int32_t cur, std::int32_t parent) {
    replace(cur, parent, 10);
    G::CURRENTUNIVERS = parent;
}

void MainScene::replace(std::int32_t cur, std::int32_t to, double fromScale) {
    // at throws std::out_of_range for an id outside the table, including a -1 cast to size_t.
    const auto& leaving = arrUnivers.at(static_cast<std::size_t>(cur));
    const auto& coming = arrUnivers.at(static_cast<std::size_t>(to));
    // Each word's alpha drops to 0 before the universe is removed, and Univers::removed takes its
    // words out of the scene.
    leaving->makeVisible(false);
    remove(leaving);
    add(coming);
    coming->appears(fromScale, 1);
}

void MainScene::touch(std::int32_t x, std::int32_t y) {
    // A grey circle (a 400 × 400 bitmap) at half alpha, centred on the press. It starts at scale
    // 0, then over 0.75 s it grows to 0.5 while fading out.
    auto image = Image::createCircle(200, 0x353535, 0.5);
    image->centerOrigin();
    image->x = x;
    image->set_scale(0);
    image->y = y;
    vantrel::EntityPtr e = addGraphic(image);
    // The lambda holds the entity itself, so the entity lives until endTouch; only the scene
    // pointer is weak.
    Animator::tween(image, 0.75, {{"alpha", 0}, {"scale", 0.5}})
        ->onComplete([alive = std::weak_ptr<MainScene*>(_self), e] {
            if (auto self = alive.lock()) (*self)->endTouch(e);
        });
}

void MainScene::endTouch(const vantrel::EntityPtr& e) {
    // Removed through ZOD from whichever scene is current.
    ZOD::get_scene()->remove(e);
    // Each ripple owns a 400 × 400 bitmap and its own tile sheet: release them with it.
    if (e && e->get_graphic()) e->get_graphic()->destroy();
}
