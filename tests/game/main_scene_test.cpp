#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include "engine/screen.hpp"
#include "game/node_table.hpp"
#include "game_kit.hpp"

namespace {

using game_kit::GameTest;
using game_kit::near;

struct MainSceneTest : GameTest {
    /// Every 4th pixel of the frame is the background's.
    bool backgroundOnly() const {
        for (int y = 0; y < 640; y += 4)
            for (int x = 0; x < 384; x += 4)
                if (!near(pixel(x, y), bg(x, y), 2)) return false;
        return true;
    }
};

TEST_F(MainSceneTest, TextsSplitOnEverySingleSpace) {
    frame();
    struct Case {
        std::string text;
        bool title;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"a b", false, {"a", "b"}},
        {"VELDRIM \u266A", true, {"VELDRIM", "\u266A"}},
        {"", false, {""}},
        {"two  spaces", false, {"two", "", "spaces"}},
        {"end ", false, {"end", ""}},
        {" lead", false, {"", "lead"}},
        {"caf\u00E9 na\u00EFve \u266A", false, {"caf\u00E9", "na\u00EFve", "\u266A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto words = scene().creationUnivers(c.text, c.title);
        ASSERT_EQ(words.size(), c.words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i]->txtMot, c.words[i]);
            EXPECT_EQ(words[i]->id, static_cast<int>(i));
            EXPECT_EQ(words[i]->link, -1);
            EXPECT_EQ(words[i]->size, c.title ? 130 : 24);
            EXPECT_EQ(words[i]->get_scene(), nullptr);
        }
        EXPECT_EQ(scene().compteurMots, static_cast<int>(c.words.size()));
    }
}

// The first frame builds the whole game, though only the background is in the scene.
TEST_F(MainSceneTest, BeginBuildsEveryUniverseAndAHiddenBackButton) {
    frame();
    ASSERT_TRUE(sceneStarted());
    MainScene& s = scene();
    ASSERT_EQ(s.arrUnivers.size(), 38u);
    int words = 0;
    for (int id = 0; id < 38; ++id) {
        SCOPED_TRACE(id);
        const auto& e = NodeTable::entries()[static_cast<std::size_t>(id)];
        Univers& u = universe(id);
        EXPECT_EQ(u.id, id);
        EXPECT_EQ(u.idParent, e.parent);
        EXPECT_EQ(u.links, NodeTable::linksArray(e));
        EXPECT_EQ(static_cast<int>(u.leTexte.size()), e.words);
        EXPECT_EQ(u.get_scene(), nullptr);
        EXPECT_EQ(u.leTexte.back()->txtMot, "\u266A");
        for (const auto& w : u.leTexte) EXPECT_EQ(w->size, e.title ? 130 : 24);
        words += static_cast<int>(u.leTexte.size());
    }
    EXPECT_EQ(words, 457);

    auto& b = *s.boutonRetour;
    EXPECT_EQ(b.get_type(), "back");
    EXPECT_TRUE(b.collidable);
    EXPECT_EQ(b.width, 90);
    EXPECT_EQ(b.height, 90);
    EXPECT_EQ(b.originX, 45);
    EXPECT_EQ(b.originY, -45);
    EXPECT_EQ(b.x, 192);
    EXPECT_EQ(b.y, 640);
    EXPECT_FALSE(s.imBoutonRetour->get_visible());
    EXPECT_EQ(s.get_count(), 2) << "the background and the back button";
    EXPECT_EQ(s.get_first(), s.boutonRetour.get());
}

TEST_F(MainSceneTest, StartUpTimeline) {
    // Until the launch timer runs out, 0.8 s after the first frame (made at once): the
    // background alone, silent, no universe.
    int frame1 = -1;
    while (now() + 17 < 800) {
        frame();
        if (frame1 < 0) frame1 = now();
        ASSERT_TRUE(backgroundOnly()) << "at " << now() << " ms";
        ASSERT_EQ(G::CURRENTUNIVERS, -1);
        ASSERT_TRUE(sounds().empty());
    }
    ASSERT_TRUE(until([] { return G::CURRENTUNIVERS == 0; }, 3));
    EXPECT_GE(now() - frame1, 800);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].id, "audio/fy.wav");
    EXPECT_DOUBLE_EQ(sounds()[0].volume, 0.8);
    EXPECT_EQ(sounds()[0].loops, 0);

    // It joins on the next frame, invisible, and grows about its own centre.
    frame();
    Mot& w = word(0, 0);
    ASSERT_EQ(w.get_scene(), &scene());
    EXPECT_TRUE(backgroundOnly());
    frames(33);  // ~0.55 s
    EXPECT_FALSE(current()->isTweening);
    EXPECT_EQ(w.y, 140);
    EXPECT_EQ(w.x, 25 + w.width / 2.0);
    EXPECT_NEAR(w.imMot->get_scale(), 1, 0.005);
    EXPECT_NEAR(w.imMot->get_alpha(), 1, 0.005);
    EXPECT_GT(inked(static_cast<int>(w.get_left()), static_cast<int>(w.get_top()), 384,
                    static_cast<int>(w.get_bottom()), 150),
              1000);
    // The note is centred on the top-left corner: a quarter of it shows there.
    EXPECT_EQ(word(0, 1).x, 0);
    EXPECT_GT(inked(0, 0, 20, 20, 40), 0);
    // Still no music on universe 0.
    EXPECT_EQ(played("audio/music.wav"), 0);
    EXPECT_EQ(sounds().size(), 1u);
}

// A press leaves a disc of 0x353535 that grows to radius 100 while it fades from half
// opacity, with exponential ease-out over 0.75 s, and is gone when it has faded.
TEST_F(MainSceneTest, RippleGrowsAndFadesOverTheBackground) {
    frames(3);
    const int cx = 192, cy = 420;
    pressAt(cx, cy);
    up();
    const int pressed = now();
    EXPECT_EQ(ripples(), 0) << "it joins the scene with the next frame";
    frame();
    EXPECT_EQ(ripples(), 1);
    const double samples[] = {75, 150, 250};
    int last = pressed;
    for (double at : samples) {
        SCOPED_TRACE(at);
        // The frame shows what the tween library wrote in the frame before it.
        while (now() - pressed < at) {
            last = now();
            frame();
        }
        const double k = (last - pressed) / 750.0;
        const double e = 1 - std::pow(2, -10 * k);
        const double alpha = 0.5 * (1 - e), radius = 200 * 0.5 * e;
        auto blended = [&](int x, int y) {
            const std::uint32_t b = bg(x, y);
            std::uint32_t out = 0;
            for (int shift : {0, 8, 16}) {
                const double c = (b >> shift & 0xFF) * (1 - alpha) + 0x35 * alpha;
                out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
            }
            return out;
        };
        EXPECT_TRUE(near(pixel(cx, cy), blended(cx, cy), 3)) << std::hex << pixel(cx, cy) << " " << blended(cx, cy);
        // Radius along a ray to the right: the last pixel still darker than the page.
        int edge = 0;
        for (int r = 0; r < 150; ++r)
            if (!near(pixel(cx + r, cy), bg(cx + r, cy), 1)) edge = r;
        EXPECT_NEAR(edge, radius, 2.5);
    }
    ASSERT_TRUE(until([&] { return now() - pressed > 800; }));
    frame();
    EXPECT_EQ(ripples(), 0);
    EXPECT_EQ(pixel(cx, cy), bg(cx, cy));
}

// A ripple made before a universe joined lies under its words; one made later over them.
TEST_F(MainSceneTest, RipplesMadeBeforeAUniverseLieUnderItsWords) {
    auto order = [&] {
        std::vector<vantrel::EntityPtr> layer;
        scene().getLayer(0, layer);
        std::vector<char> kinds;  // back to front: w = word, r = ripple
        for (const auto& e : layer) {
            if (dynamic_cast<Mot*>(e.get())) kinds.push_back('w');
            else if (e != scene().boutonRetour && e->get_graphic() &&
                     e->get_graphic() != std::static_pointer_cast<vantrel::Graphic>(scene().background))
                kinds.push_back('r');
        }
        return std::string(kinds.begin(), kinds.end());
    };
    ASSERT_TRUE(until([&] { return now() >= 500; }));
    pressAt(10, 600);
    up();
    ASSERT_TRUE(until([] { return G::CURRENTUNIVERS == 0; }));
    frame();
    EXPECT_EQ(order(), "rww");
    pressAt(10, 600);
    up();
    frame();
    EXPECT_EQ(order(), "rwwr");
}

}  // namespace
