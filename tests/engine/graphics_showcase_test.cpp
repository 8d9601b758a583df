// One scene with every kind of graphic, shown in the real window for a moment. Under
// Xvfb it is the picture to look at; with the dummy driver it checks the same frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/engine.hpp"
#include "engine/graphics/backdrop.hpp"
#include "engine/graphics/image.hpp"
#include "engine/graphics/style_type.hpp"
#include "engine/graphics/text.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/runtime.hpp"
#include "platform/lib.hpp"
#include "support/pixel_probe.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::graphics;

// A scene that adds one graphic of each kind when it begins; addGraphic takes the graphic, a
// layer, and an x and y.
class ShowcaseScene : public Scene {
public:
    void begin() override {
        // The backdrop goes on layer 10, and every other graphic on layer 0.
        addGraphic(std::make_shared<Backdrop>("graphics/bg.png"), 10);
        auto plain = std::make_shared<Image>("graphics/backbutton.png");
        addGraphic(plain, 0, 30, 40);
        auto turned = std::make_shared<Image>("graphics/backbutton.png");
        turned->centerOrigin();
        turned->angle = 30;
        turned->set_scale(2);
        turned->set_color(0xCC3333);
        turned->set_alpha(0.8);
        addGraphic(turned, 0, 250, 90);
        TextOptions options;
        options.font = "font/PetitaMedium.ttf";
        options.size = 30;
        options.color = 0x222222;
        // The text starts empty with zero size fields and gets its font, size and colour from the
        // options.
        auto text = std::make_shared<Text>("", 0, 0, 0, 0, &options);
        // The "red" style is defined before the rich text whose <red> tag uses it.
        text->addStyle("red", StyleFields{{"color", std::int32_t{0xAA2222}}});
        text->set_richText("<red>VELDRIM</red> engine ♪");
        addGraphic(text, 0, 30, 200);
        // A circle of radius 40 is an 80 × 80 image, so when placed at (150, 300) its middle is
        // the pixel (190, 340) probed below.
        auto disc = Image::createCircle(40, 0x3355AA, 0.6);
        addGraphic(disc, 0, 150, 300);
    }
};

TEST(GraphicsShowcase, TheRealWindowShowsEveryKindOfGraphic) {
    // Shuts down any earlier platform and resets the statics, so the SDL backend chosen next
    // starts fresh.
    platform::Lib::shutdown();
    ZOD::staticInit();
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    platform::Lib::useBackend(std::make_unique<platform::SdlBackend>());
    int frames = 0;
    // The frame count comes from VANTREL_SHOWCASE_FRAMES and defaults to 5; a value atoi reads as
    // 0 ends the run on the first frame.
    const int hold = std::getenv("VANTREL_SHOWCASE_FRAMES") ? std::atoi(std::getenv("VANTREL_SHOWCASE_FRAMES")) : 5;
    // The checks below run after create returns, which happens once the frame listener calls quit.
    platform::Lib::create(
        [&] {
            Engine::create<Engine>();
            ZOD::set_scene(std::make_shared<ShowcaseScene>());
            // Counts frames and quits the SDL backend once `hold` frames have run.
            platform::Lib::current()->stage()->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
                if (++frames >= hold) static_cast<platform::SdlBackend*>(platform::Lib::backend())->quit();
            });
        },
        384, 640, 60, 0x333333, 0x88, "VELDRIM");
    const auto* frame = platform::Runtime::instance().lastFrame();
    ASSERT_TRUE(frame);
    // The backdrop covers the stage colour; the disc darkens it in its middle.
    EXPECT_NE(frame->getPixel32(5, 630), 0xFF333333u);
    // The disc is a semi-transparent blue, so at its middle the red channel is lower than at the
    // plain backdrop pixel beside it.
    const std::uint32_t bg = frame->getPixel32(5, 630), disc = frame->getPixel32(190, 340);
    EXPECT_LT(disc & 0xFF0000, bg & 0xFF0000);
    pixel_probe::keepOnFailure(*frame, "vantrel-showcase");
    // Shuts the window and resets the statics again so later tests do not inherit this platform.
    platform::Lib::shutdown();
    ZOD::staticInit();
}

}  // namespace
