#include "game/mot.hpp"

#include <utility>

VANTREL_DEFINE_CLASS(Mot, vantrel::Entity)

using vantrel::graphics::Text;

Mot::Mot(std::int32_t link_, std::int32_t id_, std::string txtMot_, std::int32_t size_)
    : Entity(0, 0), size(size_), txtMot(std::move(txtMot_)), id(id_), link(link_) {}

Mot::~Mot() = default;

void Mot::added() {
    Entity::added();
    // The text replaced here is never drawn again: let its bitmap and tile sheet go now,
    // or every return to a universe would leave one behind per word.
    if (imMot) imMot->destroy();
    vantrel::graphics::TextOptions options;
    options.color = link != -1 ? LINKED_COLOR : PLAIN_COLOR;
    options.font = FONT;
    imMot = std::make_shared<Text>(txtMot, 0, 0, 0, 0, &options);
    imMot->set_size(size);
    imMot->centerOrigin();
    width = imMot->get_width();
    height = imMot->get_height();
    originX = width / 2;
    originY = height / 2;
    collidable = true;
    set_type("mot");
    set_graphic(imMot);
}

void Mot::update() { Entity::update(); }

void Mot::zoom(double scale, double alpha) {
    if (!imMot) return;
    imMot->set_scale(scale);
    imMot->set_alpha(alpha);
}

void Mot::setPosition(double x_, double y_) {
    x = x_;
    y = y_;
}
