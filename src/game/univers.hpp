#pragma once
// One node of the story tree: a text shown as its words, laid out in lines, zoomed by the
// player's drag and faded in and out by the transitions.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/entity.hpp"
#include "game/mot.hpp"

class Univers : public vantrel::Entity {
    VANTREL_OBJECT("Univers")
public:
    Univers(std::vector<std::shared_ptr<Mot>> leTexte, std::int32_t idParent, std::int32_t id,
            std::vector<std::int32_t> links);
    ~Univers() override;

    /// The layout is still to be done.
    bool first = true;
    /// The words in text order; a word's index is its id.
    std::vector<std::shared_ptr<Mot>> leTexte;
    /// The zoom last given to the words; the tween library writes it by name.
    double scale = 1.0;
    std::int32_t idParent = -1;
    std::int32_t id = 0;
    /// Per word index: the universe that word opens, or -1.
    std::vector<std::int32_t> links;
    /// An appear or disappear transition runs.
    bool isTweening = false;
    /// The words' opacity during a transition; the tween library writes it by name.
    double alpha = 1.0;

    void update() override;
    void removed() override;
    void added() override;

    virtual void makeVisible(bool v = true);
    /// Every word at this scale and alpha.
    virtual void zoomInital(double scale, double alpha);
    /// The drag zoom: the pressed word at s, the others smaller and fainter.
    virtual void zoom(double s);
    /// Lays the words out in lines (first update only).
    virtual void refreshPositions();
    /// End of the disappear transition: back to the parent universe.
    virtual void stopTweenD();
    virtual void disapears(double from, double to);
    /// End of the appear transition.
    virtual void stopTween();
    virtual void appears(double from, double to);

    /// The zoom for a pointer at py while the word centred at wordY is dragged. A word at or
    /// above the top edge has no zoom to give: it stays at 1.
    static double dragZoom(double py, double wordY);
};

using UniversPtr = std::shared_ptr<Univers>;
