// The whole story walked as a player would: every link opened by pressing its word and
// dragging down, every universe left by an upward swipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>

#include "game/node_table.hpp"
#include "game_kit.hpp"
#include "support/pixel_probe.hpp"

namespace {

using game_kit::GameTest;

/// Failures the running test has had so far.
int failures() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed();
    return n;
}

struct AcceptanceWalk : GameTest {
    std::set<int> visited;

    // What a universe must show once idle: its words as the table says, coloured by
    // whether they link, set in lines inside the stage, the note left at the corner.
    void checkUniverse(int id) {
        SCOPED_TRACE("universe " + std::to_string(id));
        // The frame of a universe that fails its checks is kept, however they end.
        struct KeepOnFailure {
            const AcceptanceWalk& walk;
            int id;
            int before = failures();
            ~KeepOnFailure() {
                if (failures() > before) pixel_probe::keep(walk.shot(), "veldrim-walk-u" + std::to_string(id));
            }
        } keep{*this, id};
        const auto& entry = NodeTable::entries()[static_cast<std::size_t>(id)];
        Univers& u = universe(id);
        ASSERT_EQ(current(), &u);
        ASSERT_EQ(static_cast<int>(u.leTexte.size()), entry.words);
        std::set<int> linked;
        for (const auto& l : entry.links)
            if (l.word >= 0) linked.insert(l.word);
        const int n = entry.words;
        const double line = entry.title ? 90 : 37;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("word " + std::to_string(i));
            Mot& w = *u.leTexte[static_cast<std::size_t>(i)];
            ASSERT_TRUE(w.imMot);
            EXPECT_EQ(w.get_scene(), &scene());
            EXPECT_EQ(w.link != -1, linked.count(i) == 1);
            EXPECT_EQ(w.imMot->get_color(), linked.count(i) ? 0x000000 : 0x454545);
            EXPECT_NEAR(w.imMot->get_scale(), 1, 0.005);
            EXPECT_NEAR(w.imMot->get_alpha(), 1, 0.005);
            if (i == n - 1) {
                EXPECT_EQ(w.x, 0);
                EXPECT_EQ(w.y, 0);
                continue;
            }
            // On a line of the layout, below the one before or to the right of its word.
            const double k = (w.y - u.y) / line;
            EXPECT_NEAR(k, std::round(k), 1e-9);
            EXPECT_GE(k, 0);
            if (i > 0) {
                Mot& prev = *u.leTexte[static_cast<std::size_t>(i - 1)];
                if (w.y == prev.y) EXPECT_NEAR(w.get_left() - prev.get_right(), 25.0 / 3, 2.0);
                else EXPECT_NEAR(w.get_left(), 25, 1.0);
                EXPECT_GE(w.y, prev.y);
            }
            if (!entry.title) {
                EXPECT_GE(w.get_left(), 0);
                EXPECT_LE(w.get_right(), 384);
            }
            if (w.link != -1) {
                // Reachable by a drag inside the window.
                EXPECT_GT(w.y, 0);
                EXPECT_LT(w.y, 399);
                EXPECT_GE(w.x, 0);
                EXPECT_LT(w.x, 384);
            }
        }
        if (entry.title) EXPECT_EQ(u.leTexte[0]->y, 140);
        else EXPECT_NEAR(u.leTexte[0]->get_left(), 25, 1.0);
        // Linked words are drawn dark inside their boxes.
        for (int i : linked) {
            Mot& w = *u.leTexte[static_cast<std::size_t>(i)];
            const int x0 = std::max(0, static_cast<int>(w.get_left())), x1 = std::min(384, static_cast<int>(w.get_right()));
            EXPECT_GT(inked(x0, static_cast<int>(w.get_top()), x1, static_cast<int>(w.get_bottom()), 120), 20);
        }
    }

    void visit(int id) {
        idle();
        checkUniverse(id);
        visited.insert(id);
        const auto& entry = NodeTable::entries()[static_cast<std::size_t>(id)];
        for (const auto& link : entry.links) {
            if (link.word < 0) continue;
            SCOPED_TRACE("link " + std::to_string(id) + " -> " + std::to_string(link.target));
            idle();
            Mot& w = word(id, link.word);
            const double wx = std::floor(w.x), wy = std::floor(w.y);
            pressAt(wx, wy);
            ASSERT_TRUE(G::ISZOOMING);
            ASSERT_EQ(G::IDCLICKED, link.word);
            ASSERT_EQ(G::NEXTUNIVERS, link.target);
            const auto before = sounds().size();
            move(wx, std::floor(1.6 * w.y) + 1);
            frame();
            ASSERT_EQ(G::CURRENTUNIVERS, link.target) << "the zoom opened nothing";
            ASSERT_EQ(sounds().size(), before + 1);
            EXPECT_EQ(sounds().back().id, "audio/on.mp3");
            EXPECT_DOUBLE_EQ(sounds().back().volume, 0.7);
            up();
            visit(link.target);
            if (HasFatalFailure()) return;

            // Back by an upward swipe from a point left of every word.
            idle();
            const auto beforeBack = sounds().size();
            pressAt(10, 620);
            move(10, 519);
            frame();
            ASSERT_EQ(sounds().size(), beforeBack + 1);
            EXPECT_EQ(sounds().back().id, "audio/back.wav");
            EXPECT_DOUBLE_EQ(sounds().back().volume, 0.6);
            up();
            ASSERT_TRUE(until([&] { return G::CURRENTUNIVERS == id; }, 60));
            EXPECT_NEAR(universe(id).scale, 10, 1e-9) << "the parent grows back in from 10";
        }
    }
};

TEST_F(AcceptanceWalk, EveryUniverseIsReachedAndLeftWithRealGestures) {
    launched();
    visit(0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(visited.size(), 38u);
    EXPECT_EQ(played("audio/fy.wav"), 1);
    EXPECT_EQ(played("audio/on.mp3"), 37);
    EXPECT_EQ(played("audio/back.wav"), 37);
    ASSERT_EQ(played("audio/music.wav"), 1);
    for (const auto& p : backend->audio().plays())
        if (p.info.sound == "audio/music.wav") {
            EXPECT_EQ(p.info.loops, platform::Sound::ENDLESS);
            EXPECT_DOUBLE_EQ(p.info.transform.volume, 0.3);
            EXPECT_FALSE(p.voice->stopped());
        }
    EXPECT_TRUE(SoundManager::zik->get_playing());
    EXPECT_EQ(sounds().front().id, "audio/fy.wav");
}

}  // namespace
