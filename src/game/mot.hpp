#pragma once
// One word of a universe's text: an entity the engine draws and the universe tests the
// pointer against.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/entity.hpp"
#include "engine/graphics/text.hpp"

class Mot : public vantrel::Entity {
    VANTREL_OBJECT("Mot")
public:
    /// Colours of linked and plain words.
    static constexpr std::int32_t LINKED_COLOR = 0x000000;
    static constexpr std::int32_t PLAIN_COLOR = 0x454545;
    static constexpr const char* FONT = "font/PetitaMedium.ttf";

    explicit Mot(std::int32_t link = -1, std::int32_t id = 0, std::string txtMot = "######", std::int32_t size = 16);
    ~Mot() override;

    std::int32_t size = 16;
    std::string txtMot = "######";
    /// Made anew each time the word joins a scene.
    std::shared_ptr<vantrel::graphics::Text> imMot;
    std::int32_t id = 0;
    /// The universe this word opens; -1 for a plain word.
    std::int32_t link = -1;

    /// Builds the text graphic in the word's colour and takes its frame as the hitbox.
    void added() override;
    void update() override;
    /// Scales the text about its centre; an omitted alpha makes it transparent.
    virtual void zoom(double scale, double alpha = 0);
    virtual void setPosition(double x, double y);
};
