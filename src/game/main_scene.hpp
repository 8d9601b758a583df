#pragma once
// The game's one scene: the background, the 38 universes of the node table, and the
// navigation between them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.hpp"
#include "engine/graphics/backdrop.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "game/mot.hpp"
#include "game/univers.hpp"

class MainScene : public vantrel::Scene {
    VANTREL_OBJECT("MainScene")
public:
    /// Fails, naming the file, when the background picture cannot be read.
    MainScene();
    ~MainScene() override;

    /// The universes; the index is the universe's id.
    std::vector<UniversPtr> arrUnivers;
    std::shared_ptr<vantrel::graphics::Backdrop> background;
    /// Working storage of creationUnivers.
    std::string _motTmp;
    std::vector<std::shared_ptr<Mot>> _arrMots;
    std::int32_t compteurMots = 0;
    /// The back button: built, typed and kept hidden.
    vantrel::EntityPtr boutonRetour;
    std::shared_ptr<vantrel::graphics::Image> imBoutonRetour;
    /// The reference height of the upward swipe.
    std::int32_t oldY = 0;

    void update() override;
    void begin() override;

    /// Splits a text on single spaces into new words (size 130 for a title, else 24).
    virtual std::vector<std::shared_ptr<Mot>> creationUnivers(const std::string& text, bool isTitle = false);
    /// Removes a ripple's entity; the ripple's bitmap and tile sheet go with it.
    virtual void endTouch(const vantrel::EntityPtr& e);
    /// Leaves a ripple at the point.
    virtual void touch(std::int32_t x, std::int32_t y);
    virtual void previous(std::int32_t cur, std::int32_t parent);
    virtual void next(std::int32_t cur, std::int32_t target);
    /// Shows the first universe.
    virtual void launchGame();

    /// The universe on screen; null before the launch.
    Univers* current() const;

private:
    /// True when the window's size changed since the last call (or since begin).
    bool windowResized();
    std::int32_t _windowWidth = 0, _windowHeight = 0;
    /// Hides universe cur and queues the swap for universe to, which appears from fromScale.
    void replace(std::int32_t cur, std::int32_t to, double fromScale);
    /// Expires with the scene: callbacks of the tween library that outlive it do nothing.
    std::shared_ptr<MainScene*> _self = std::make_shared<MainScene*>(this);
};
