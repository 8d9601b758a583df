/*
 * Exercises the scene's bookkeeping. It covers the add, remove and recycle queues and the order in
 * which updateLists applies them, when hooks run relative to registration, and render order across
 * layers and hidden layers. It also covers the type, class and name registries, the recycling
 * pools per class, and the update pass over entities and graphics. Further tests check lifetimes
 * during nested removals, the hardware batch, a seeded churn run, the static distance helpers and
 * mouse coordinates. The SceneLists fixture clears the shared journal, so expectations see only
 * hooks from the test body, and checkConsistency is run after the mutations.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "engine/scene_kit.hpp"
#include "support/harness.hpp"
#include "support/scene_test.hpp"

namespace {

using namespace vantrel;
using scene_kit::journal;
using scene_kit::make;
using scene_kit::OtherProbe;
using scene_kit::Probe;
using scene_kit::RecordingGraphic;

// Joins with single spaces and no leading space, so an empty journal gives "" and two lines give
// "a b".
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
}

struct SceneLists : testing_support::SceneTest {
    void SetUp() override {
        // The base setup runs before the journal is cleared, so any hooks it triggers are not
        // counted.
        SceneTest::SetUp();
        journal().clear();
    }
    std::string hooks() { return joined(journal()); }
    // Clears before rendering so the result holds only this pass's render hooks, with no leftovers
    // from adds or updates.
    std::string renderOrder() {
        journal().clear();
        scene->render();
        return hooks();
    }
    std::string updateOrder() {
        journal().clear();
        scene->update();
        return hooks();
    }
};

// One table row: whether a is already a member, the queueing steps run on the scene under test and
// on a second scene, the flags of the updateLists calls, and the expected journal and member
// count.
struct QueueCase {
    const char* name;
    bool aStartsInScene;
    std::function<void(Scene& s, Scene& other, const EntityPtr& a)> queue;
    std::vector<bool> lists;  // the argument of each updateLists call
    const char* hooks;
    int count;
};

TEST_F(SceneLists, QueuePhasesApplyRemovalsThenAdditionsThenRecycling) {
    const std::vector<QueueCase> cases = {
        {"added then removed before the update: never added", false,
         [](Scene& s, Scene&, const EntityPtr& a) { s.add(a), s.remove(a); }, {true}, "", 0},
        {"queued twice and removed once: added once", false,
         [](Scene& s, Scene&, const EntityPtr& a) { s.add(a), s.add(a), s.remove(a); }, {true}, "added:a", 1},
        {"added twice: added once", false, [](Scene& s, Scene&, const EntityPtr& a) { s.add(a), s.add(a); },
         {true}, "added:a", 1},
        {"a member removed and added again: removed, then added", true,
         [](Scene& s, Scene&, const EntityPtr& a) { s.remove(a), s.add(a); }, {true}, "removed:a added:a", 1},
        {"updateLists(false) keeps the addition queued", false, [](Scene& s, Scene&, const EntityPtr& a) { s.add(a); },
         {false}, "", 0},
        {"a queued addition joins at the next full updateLists", false,
         [](Scene& s, Scene&, const EntityPtr& a) { s.add(a); }, {false, true}, "added:a", 1},
        {"updateLists(false) applies removals", true, [](Scene& s, Scene&, const EntityPtr& a) { s.remove(a); },
         {false}, "removed:a", 0},
        {"an entity of another scene is not added", false,
         [](Scene&, Scene& other, const EntityPtr& a) { other.add(a), other.updateLists(); }, {true}, "added:a", 0},
        {"an entity of another scene is not removed", false,
         [](Scene& s, Scene& other, const EntityPtr& a) { other.add(a), other.updateLists(), s.remove(a); },
         {true}, "added:a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_shared<Scene>();
        auto other = std::make_shared<Scene>();
        auto a = make(std::string("a"));
        // The setup addition is applied and then the journal is cleared, so the expected hooks
        // come only from the queued steps.
        if (c.aStartsInScene) s->add(a), s->updateLists();
        journal().clear();
        c.queue(*s, *other, a);
        // Each flag is one updateLists call. For {false, true}, the first call leaves the addition
        // queued and the second applies it.
        for (bool full : c.lists) s->updateLists(full);
        EXPECT_EQ(joined(journal()), c.hooks);
        EXPECT_EQ(s->get_count(), c.count);
        EXPECT_EQ(scene_kit::checkConsistency(*s), "");
    }
}

// b was added after a, but removing a and re-adding it in one apply makes a the newest entity. a
// ends at the head of the update list and the front of layer 0.
TEST_F(SceneLists, ARemovedMemberAddedAgainEndsAtTheHeadAndFront) {
    auto a = make(std::string("a")), b = make(std::string("b"));
    scene->add(a), scene->add(b), scene->updateLists();
    scene->remove(a), scene->add(a), scene->updateLists();
    EXPECT_EQ(scene->get_first(), a.get());
    EXPECT_EQ(scene->layerFirst(0), a.get());
}

TEST_F(SceneLists, HooksSeeTheEntityFullyListedAndQueueIntoTheSamePhase) {
    auto parent = make(std::string("parent")), child = make(std::string("child")), late = make(std::string("late"));
    parent->set_type("t");
    parent->set_name("p");
    bool listedWhenAdded = false, listedWhenRemoved = false;
    // Checks at hook time that the parent already has its name, type and layer registered and that
    // the count includes late (2). It then queues an addition and a removal from inside the hook.
    parent->onAdded = [&](Probe& self) {
        listedWhenAdded = self.get_scene() == scene.get() && scene->getInstance("p") == &self &&
                          scene->typeFirst("t") == &self && scene->layerFirst(0) == &self && scene->get_count() == 2;
        scene->add(child);
        scene->remove(late);
    };
    parent->onRemoved = [&](Probe& self) {
        listedWhenRemoved = self.get_scene() == scene.get() && scene->getInstance("p") == &self &&
                            scene->typeFirst("t") == &self;
        scene->remove(child);
    };
    scene->add(late), scene->updateLists();
    scene->add(parent), scene->updateLists();
    EXPECT_TRUE(listedWhenAdded);
    // child's addition, queued inside added(), is applied in the same call. late's removal is not,
    // as the count below shows.
    EXPECT_EQ(hooks(), "added:late added:parent added:child");
    EXPECT_EQ(scene->get_count(), 3) << "a removal queued inside added() waits for the next call";
    scene->updateLists();
    EXPECT_EQ(scene->get_count(), 2);

    journal().clear();
    // parent's removed() queues child's removal, and the same updateLists call applies it.
    scene->remove(parent), scene->updateLists();
    EXPECT_TRUE(listedWhenRemoved);
    EXPECT_EQ(hooks(), "removed:parent removed:child") << "an entity removed inside removed() leaves in the same call";
    EXPECT_EQ(scene->get_count(), 0);
}

TEST_F(SceneLists, RendersTheHighestLayerFirstAndTheNewestEntityLastWithinALayer) {
    auto z1 = make(std::string("z1")), z2 = make(std::string("z2")), f = make(std::string("five")),
         m = make(std::string("minus2"));
    f->set_layer(5);
    m->set_layer(-2);
    scene->addList(std::vector<EntityPtr>{z1, f, m, z2});
    scene->updateLists();
    // Layer 5 is drawn first and -2 last. Within layer 0, z1 comes before z2 because the newer
    // entity is drawn last, which puts it at the front.
    EXPECT_EQ(renderOrder(), "render:five render:z1 render:z2 render:minus2");
    EXPECT_EQ(scene->get_layerFarthest(), 5);
    EXPECT_EQ(scene->get_layerNearest(), -2);
}

TEST_F(SceneLists, ShowLayerHidesAHiddenLayerEvenBeforeItHasEntities) {
    // Hiding a layer before any entity uses it still takes effect once five joins layer 5.
    scene->showLayer(5, false);
    EXPECT_FALSE(scene->layerVisible(5));
    EXPECT_TRUE(scene->layerVisible(7)) << "a layer never mentioned is shown";
    auto f = make(std::string("five")), z = make(std::string("zero")), hidden = make(std::string("hidden"));
    f->set_layer(5);
    hidden->visible = false;
    scene->add(f), scene->add(z), scene->add(hidden), scene->updateLists();
    EXPECT_EQ(renderOrder(), "render:zero");
    // Updates follow the update list, newest first, whatever the layer or visibility: hidden was
    // added last and five first.
    EXPECT_EQ(updateOrder(), "update:hidden update:zero update:five") << "hidden entities are still updated";
    scene->showLayer(5);
    EXPECT_EQ(renderOrder(), "render:five render:zero");
}

TEST_F(SceneLists, SettingALayerMovesToItsFrontOnlyWhenItChanges) {
    auto a = make(std::string("a")), b = make(std::string("b")), c = make(std::string("c"));
    scene->add(a), scene->add(b), scene->updateLists();
    a->set_layer(0);
    // a already sits on layer 0, so b, the newer entity, stays at the front.
    EXPECT_EQ(scene->layerFirst(0), b.get()) << "the same layer: no move";
    c->set_layer(3);
    scene->add(c), scene->updateLists();
    // Changing a from 0 to 3 puts it in front of c. b then moves in front of both, so
    // back-to-front drawing gives c a b.
    a->set_layer(3);
    EXPECT_EQ(scene->layerFirst(3), a.get());
    b->set_layer(3);
    EXPECT_EQ(renderOrder(), "render:c render:a render:b");
    EXPECT_EQ(scene->get_layers(), 1) << "layer 0 emptied and left the layer list";
    EXPECT_EQ(scene->layerCount(0), 0);
    EXPECT_EQ(scene->layerCount(3), 3);
}

TEST_F(SceneLists, TypeListsCountAndForgetEmptiedTypes) {
    auto a = make(std::string("a")), b = make(std::string("b"));
    a->set_type("solid");
    b->set_type("solid");
    scene->add(a), scene->add(b), scene->updateLists();
    EXPECT_EQ(scene->typeCount("solid"), 2);
    EXPECT_EQ(scene->typeFirst("solid"), b.get()) << "newest first";
    // Clearing the type takes b out of the type list at once, without waiting for updateLists.
    b->set_type("");
    EXPECT_EQ(scene->typeCount("solid"), 1);
    EXPECT_EQ(scene->typeFirst("solid"), a.get());
    scene->remove(a), scene->updateLists();
    EXPECT_EQ(scene->typeCount("solid"), 0);
    EXPECT_EQ(scene->typeFirst("solid"), nullptr);
    // When the last solid entity leaves, the type is forgotten and no longer counts as a unique
    // type.
    EXPECT_EQ(scene->get_uniqueTypes(), 0);
    EXPECT_EQ(scene_kit::checkConsistency(*scene), "");
}

TEST_F(SceneLists, ClassCountsUseTheExactClassName) {
    auto a = make(), b = make();
    auto o = make<OtherProbe>();
    scene->add(a), scene->add(b), scene->add(o), scene->updateLists();
    scene->remove(a), scene->updateLists();
    // The counts use exact class names: o is not counted under Probe, and nothing is counted under
    // the base Entity name.
    EXPECT_EQ(scene->classCount(Probe::kClassName), 1);
    EXPECT_EQ(scene->classCount("test.OtherProbe"), 1);
    EXPECT_EQ(scene->classCount("com.vantrel.Entity"), 0);
    scene->remove(b), scene->updateLists();
    EXPECT_EQ(scene->classCount(Probe::kClassName), 0);
}

TEST_F(SceneLists, RecycledEntitiesComeBackFromCreate) {
    auto a = make(std::string("a"));
    scene->add(a), scene->updateLists();
    journal().clear();
    scene->recycle(a), scene->updateLists();
    // Recycling runs the removed hook like a plain removal.
    EXPECT_EQ(hooks(), "removed:a");
    EXPECT_EQ(scene->get_count(), 0);
    // The pooled a is returned as is. Its label stays "a", so the constructor arguments are not
    // used.
    auto again = scene->create<Probe>(true, std::string("new"));
    EXPECT_EQ(again, a) << "no construction for a recycled entity";
    EXPECT_EQ(again->label, "a");
    // The pool was emptied by the previous create, so this call constructs a new probe with the
    // given label.
    auto fresh = scene->create<Probe>(false, std::string("fresh"));
    EXPECT_NE(fresh, a);
    EXPECT_EQ(fresh->label, "fresh");
    EXPECT_EQ(scene->create<OtherProbe>(false)->className(), "test.OtherProbe");
}

// Recycling the same entity twice, either in one queue or again after it is pooled, must leave it
// in the pool once. The first create returns it and the second constructs a new one.
TEST_F(SceneLists, ARecycleChainNeverTakesAnEntityTwice) {
    struct Case {
        const char* name;
        std::function<void(Scene&, const EntityPtr&)> recycle;
    };
    const std::vector<Case> cases = {
        {"recycled twice before the queue is applied",
         [](Scene& s, const EntityPtr& a) { s.recycle(a), s.recycle(a), s.updateLists(); }},
        {"the chain's tail recycled again",
         [](Scene& s, const EntityPtr& a) { s.recycle(a), s.updateLists(), s.recycle(a), s.updateLists(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_shared<Scene>();
        auto a = make(std::string("a"));
        c.recycle(*s, a);
        EXPECT_EQ(s->create<Probe>(false), a);
        EXPECT_NE(s->create<Probe>(false), a) << "the chain handed the same entity out twice";
    }
}

// Each case takes a pooled entity back into use. create must then skip it instead of handing out a
// live member.
TEST_F(SceneLists, CreateNeverHandsOutAnEntityInUse) {
    struct Case {
        const char* name;
        std::function<void(Scene&, const EntityPtr&)> use;
    };
    const std::vector<Case> cases = {
        {"pooled, then queued for adding", [](Scene& s, const EntityPtr& a) { s.add(a); }},
        {"pooled, then added", [](Scene& s, const EntityPtr& a) { s.add(a), s.updateLists(); }},
        {"pooled, then added to another scene",
         [](Scene&, const EntityPtr& a) {
             // Static so the other scene outlives the lambda and a is still its member when create
             // runs afterwards.
             static std::shared_ptr<Scene> other;
             other = std::make_shared<Scene>();
             other->add(a), other->updateLists();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_shared<Scene>();
        auto a = make(std::string("a"));
        s->recycle(a), s->updateLists();
        c.use(*s, a);
        EXPECT_NE(s->create<Probe>(false), a);
    }
}

TEST_F(SceneLists, EachClassRecyclesOnlyItsOwnEntities) {
    // A subclass without a run-time name of its own answers its base's name.
    struct Plain : Entity {};
    auto makeOf = [](bool plain) -> EntityPtr {
        return plain ? EntityPtr(std::make_shared<Plain>()) : std::make_shared<Entity>();
    };
    auto createOf = [](Scene& s, bool plain) -> EntityPtr {
        return plain ? EntityPtr(s.create<Plain>(false)) : s.create<Entity>(false);
    };
    for (bool pooledPlain : {false, true})
        for (bool askedPlain : {false, true}) {
            SCOPED_TRACE(std::string(pooledPlain ? "Plain" : "Entity") + " pooled, " +
                         (askedPlain ? "Plain" : "Entity") + " asked for");
            auto s = std::make_shared<Scene>();
            const EntityPtr pooled = makeOf(pooledPlain);
            s->recycle(pooled), s->updateLists();
            const EntityPtr made = createOf(*s, askedPlain);
            const Entity& madeEntity = *made;
            // typeid on the dereferenced entity yields its dynamic type, so this checks that
            // create built or returned the class that was asked for.
            EXPECT_EQ(typeid(madeEntity), askedPlain ? typeid(Plain) : typeid(Entity));
            EXPECT_EQ(made == pooled, pooledPlain == askedPlain);
            // An entity of another class stays pooled for its own.
            if (pooledPlain != askedPlain) {
                // The mismatched request constructed a new entity, so the pooled one is still
                // there for a request of its own class.
                EXPECT_TRUE(createOf(*s, pooledPlain) == pooled);
            }
        }
    // Clearing by name empties the pools of every class of that name.
    auto plain = makeOf(true), entity = makeOf(false);
    scene->recycle(plain), scene->recycle(entity), scene->updateLists();
    // Clearing by Entity's name empties both pools, because Plain answers the same name.
    scene->clearRecycled(Entity::kClassName);
    EXPECT_FALSE(createOf(*scene, true) == plain);
    EXPECT_FALSE(createOf(*scene, false) == entity);
}

TEST_F(SceneLists, ClearRecycledEmptiesChainsSoCreateConstructs) {
    auto a = make();
    auto o = make<OtherProbe>();
    // No entity of this class has been recycled yet, so this call has no effect.
    scene->clearRecycled<Probe>();  // no chain: nothing happens
    scene->recycle(a), scene->recycle(o), scene->updateLists();
    // Only the Probe chain is cleared here; clearRecycledAll below is the call that empties the
    // OtherProbe chain too.
    scene->clearRecycled<Probe>();
    EXPECT_NE(scene->create<Probe>(false), a);
    scene->clearRecycledAll();
    EXPECT_NE(scene->create<OtherProbe>(false), o);
}

// A name maps to its latest registrant. Renaming or removing an entity removes the entry only
// while that entry still points to that entity.
TEST_F(SceneLists, RenamingOrRemovingDropsOnlyTheEntitysOwnRegistration) {
    auto a = make(std::string("a")), b = make(std::string("b"));
    a->set_name("x");
    scene->add(a), scene->updateLists();
    b->set_name("x");
    scene->add(b), scene->updateLists();
    EXPECT_EQ(scene->getInstance("x"), b.get()) << "the later registration replaces the earlier";
    a->set_name("y");
    EXPECT_EQ(scene->getInstance("x"), b.get()) << "renaming a must not unregister b";
    EXPECT_EQ(scene->getInstance("y"), a.get());
    b->set_name("z");
    a->set_name("x");
    // b takes "x" back after a did, so b is the current holder when a is removed.
    b->set_name("x");
    scene->remove(a), scene->updateLists();
    EXPECT_EQ(scene->getInstance("x"), b.get()) << "removing a must not unregister b";
}

TEST_F(SceneLists, NamesThatComeAndGoEveryFrameAreFoundByTheirOwnName) {
    // Removed names' entries are reused for the next names: a long name and a short one
    // trade places, and the old names must be gone.
    std::vector<EntityPtr> in, out;
    for (int i = 0; i < 300; ++i) {
        auto e = make();
        // Even indices get short decimal names. Odd indices get 40 copies of a letter plus the
        // index, e.g. i = 1 gives 40 'b' followed by "1".
        e->set_name(i % 2 ? std::string(40, 'a' + i % 26) + std::to_string(i) : std::to_string(i));
        (i < 150 ? in : out).push_back(e);
    }
    for (auto& e : in) scene->add(e);
    scene->updateLists();
    for (int round = 0; round < 3; ++round) {
        // Both halves hold 150 entities, so each round removes one half and adds the other in a
        // single apply.
        for (std::size_t i = 0; i < in.size(); ++i) scene->remove(in[i]), scene->add(out[i]);
        scene->updateLists();
        std::swap(in, out);
        for (auto& e : in) EXPECT_EQ(scene->getInstance(e->get_name()), e.get()) << e->get_name();
        for (auto& e : out) EXPECT_EQ(scene->getInstance(e->get_name()), nullptr) << e->get_name();
    }
}

TEST_F(SceneLists, ANameSetWhileQueuedIsRegisteredWhenTheAdditionApplies) {
    auto a = make();
    scene->add(a);
    // While a is only queued its name is not registered, so the lookup below returns null until
    // the addition is applied.
    a->set_name("later");
    EXPECT_EQ(scene->getInstance("later"), nullptr);
    scene->updateLists();
    EXPECT_EQ(scene->getInstance("later"), a.get());
}

TEST_F(SceneLists, TheUpdatePassRunsActiveEntitiesAndEveryActiveGraphic) {
    auto on = make(std::string("on")), off = make(std::string("off")), paused = make(std::string("paused"));
    auto onGraphic = std::make_shared<RecordingGraphic>(), offGraphic = std::make_shared<RecordingGraphic>(),
         pausedGraphic = std::make_shared<RecordingGraphic>();
    onGraphic->resume();
    offGraphic->resume();
    offGraphic->set_visible(false);
    on->set_graphic(onGraphic);
    off->set_graphic(offGraphic);
    off->active = false;
    paused->set_graphic(pausedGraphic);
    scene->add(on), scene->add(off), scene->add(paused), scene->updateLists();
    // off is inactive and skipped. The others run newest first, so paused comes before on.
    EXPECT_EQ(updateOrder(), "update:paused update:on");
    EXPECT_EQ(onGraphic->updates, 1);
    EXPECT_EQ(offGraphic->updates, 1) << "an inactive entity's active (even hidden) graphic is updated";
    // paused's graphic was never resumed, so it is not updated even though its entity is.
    EXPECT_EQ(pausedGraphic->updates, 0);
    // Pausing and resuming take effect on the next update pass.
    pausedGraphic->resume();
    onGraphic->pause();
    scene->update();
    EXPECT_EQ(pausedGraphic->updates, 1);
    EXPECT_EQ(onGraphic->updates, 1);
}

TEST_F(SceneLists, AnEntityOrGraphicDroppedInTheMiddleOfAPassIsNotFreedWhileInUse) {
    // Only the scene holds these entities: a nested updateLists inside a callback lets
    // go of them while the pass still stands on them (AddressSanitizer sees any use).
    std::weak_ptr<Entity> watchA, watchB;
    {
        auto a = make(std::string("a")), b = make(std::string("b"));
        auto graphic = std::make_shared<RecordingGraphic>();
        graphic->resume();
        a->set_graphic(graphic);
        Probe* rawA = a.get();
        // Drops a's graphic from inside the graphic's own update, releasing the scene's last path
        // to the graphic while it is running.
        graphic->onUpdate = [rawA] { rawA->set_graphic(nullptr); };
        // Removes both entities and applies the removal at once, inside b's update, while the pass
        // is still walking the list.
        b->onUpdate = [this, rawA](Probe& self) {
            scene->remove(self.shared_from_this());
            scene->remove(rawA->shared_from_this());
            scene->updateLists();
        };
        scene->add(a), scene->add(b), scene->updateLists();
        watchA = a, watchB = b;
    }
    scene->update();
    // b is newest, so it updates first. Its callback removes b and then a, so a never updates, and
    // the removals run in queue order.
    EXPECT_EQ(hooks(), "added:a added:b update:b removed:b removed:a");
    EXPECT_TRUE(watchA.expired());
    EXPECT_TRUE(watchB.expired());

    auto c = make(std::string("c")), d = make(std::string("d"));
    auto g = std::make_shared<RecordingGraphic>();
    g->resume();
    c->set_graphic(g);
    Probe* rawC = c.get();
    g->onUpdate = [rawC] { rawC->set_graphic(nullptr); };
    scene->add(c), scene->add(d), scene->updateLists();
    // After the reset, c holds the only reference to g, so setting the graphic to null inside g's
    // update releases g during its own call.
    g.reset();
    scene->update();
    EXPECT_EQ(c->get_graphic(), nullptr);
}

TEST_F(SceneLists, AnEntityChangingItsLayerWhileDrawnKeepsTheListsSound) {
    auto a = make(std::string("a")), b = make(std::string("b")), c = make(std::string("c"));
    a->set_graphic(std::make_shared<RecordingGraphic>());
    b->set_layer(1);
    scene->add(a), scene->add(b), scene->add(c), scene->updateLists();
    auto mover = std::make_shared<RecordingGraphic>();
    c->set_graphic(mover);
    // Each time c is drawn, the graphic flips c between layers 0 and 7. This changes a render list
    // while that list is being traversed.
    struct LayerHop : RecordingGraphic {
        Entity* owner = nullptr;
        void renderAtlas(std::int32_t layer, platform::Point& p, platform::Point& cam) override {
            RecordingGraphic::renderAtlas(layer, p, cam);
            owner->set_layer(owner->get_layer() == 0 ? 7 : 0);
        }
    };
    auto hop = std::make_shared<LayerHop>();
    hop->owner = c.get();
    c->set_graphic(hop);
    // Four frames alternate c between the two layers, two moves each way.
    for (int frame = 0; frame < 4; ++frame) scene->render();
    EXPECT_EQ(scene_kit::checkConsistency(*scene), "");
}

TEST_F(SceneLists, HardwareRenderOpensTheBatchOnTheScenesSpriteAndBufferModeLeavesItAlone) {
    struct Mode {
        RenderMode mode;
        bool cleared;
    };
    for (Mode m : {Mode{RenderMode::BUFFER, false}, Mode{RenderMode::HARDWARE, true}}) {
        SCOPED_TRACE(toString(m.mode));
        ZOD::set_renderMode(m.mode);
        // The atlas scene pointer is static, so it is reset before each case to keep the earlier
        // mode from leaking in.
        graphics::atlas::AtlasData::_scene = nullptr;
        auto s = std::make_shared<Scene>();
        // The rectangle makes the sprite non-empty, so a clear in hardware mode shows up as empty
        // graphics.
        s->sprite->graphics().drawRect(0, 0, 4, 4);
        auto e = make();
        e->set_graphic(std::make_shared<Graphic>());  // the base draws nothing on either path
        e->get_graphic()->blit = m.mode == RenderMode::BUFFER;
        s->add(e), s->updateLists();
        s->render();
        EXPECT_EQ(s->sprite->graphics().empty(), m.cleared);
        // Hardware rendering registers this scene as the atlas batch owner; buffer mode leaves the
        // pointer null.
        EXPECT_EQ(graphics::atlas::AtlasData::_scene, m.cleared ? s.get() : nullptr);
        EXPECT_EQ(graphics::atlas::AtlasData::_lastAtlas, nullptr);
        s.reset();
        EXPECT_EQ(graphics::atlas::AtlasData::_scene, nullptr) << "a scene that goes away is forgotten";
    }
}

TEST_F(SceneLists, ManyFramesOfChurnKeepEveryListConsistent) {
    // The fixed seed makes every run replay the same sequence of actions.
    std::mt19937 rng(1234);
    // Yields 0 to n-1 by taking the remainder of the raw draw.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::shared_ptr<Probe>> pool;
    for (int i = 0; i < 300; ++i) {
        auto p = make(std::to_string(i));
        // Layers fall in -2 to 2, since pick(5) gives 0 to 4.
        p->set_layer(pick(5) - 2);
        // About half the probes get type "a" or "b", and about a quarter get a name.
        if (pick(2)) p->set_type(pick(2) ? "a" : "b");
        if (pick(4) == 0) p->set_name("n" + std::to_string(i));
        pool.push_back(p);
    }
    // Some entities queue others from their hooks, as a universe does with its words.
    for (int i = 0; i < 20; ++i) {
        auto friendOf = pool[static_cast<std::size_t>(i + 100)];
        // Probes 0 to 19 drag probes 100 to 119 in and out from their hooks. Churn therefore also
        // queues changes from inside updateLists.
        pool[static_cast<std::size_t>(i)]->onAdded = [this, friendOf](Probe&) { scene->add(friendOf); };
        pool[static_cast<std::size_t>(i)]->onRemoved = [this, friendOf](Probe&) { scene->remove(friendOf); };
    }
    for (int frame = 0; frame < 200; ++frame) {
        scene->updateLists();
        for (int k = 0; k < 15; ++k) {
            auto& p = pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))];
            // Values 0 to 5 pick the named actions, and 6 falls to default, so a create happens
            // about one time in seven.
            switch (pick(7)) {
                case 0: scene->add(p); break;
                case 1: scene->remove(p); break;
                case 2: scene->recycle(p); break;
                case 3: p->set_layer(pick(5) - 2); break;
                case 4: p->set_type(pick(3) == 0 ? "" : (pick(2) ? "a" : "b")); break;
                case 5: scene->bringToFront(*p), scene->sendBackward(*p); break;
                default: {
                    auto made = scene->create<Probe>(true, std::string("made"));
                    // A label other than "made" means create returned a recycled probe; its layer
                    // is then changed while it is a member.
                    if (made->label != "made") made->set_layer(pick(5) - 2);
                }
            }
        }
        scene->update();
        scene->render();
        // This call applies only removals, so additions queued this frame stay queued until the
        // updateLists at the top of the next frame.
        scene->updateLists(false);
        // ASSERT stops the loop at the first inconsistent frame, so the reported frame is where
        // the lists first broke.
        ASSERT_EQ(scene_kit::checkConsistency(*scene), "") << "frame " << frame;
    }
}

TEST(SceneStatics, SquaredDistances) {
    struct Case {
        double got, want;
    };
    const Case cases[] = {
        {Scene::squarePointRect(5, 5, 0, 0, 5, 5), 0},     // the corner counts as inside
        {Scene::squarePointRect(2, 9, 0, 0, 5, 5), 16},    // below, within x
        {Scene::squarePointRect(-3, 2, 0, 0, 5, 5), 9},    // left, within y
        {Scene::squarePointRect(8, -4, 0, 0, 5, 5), 25},   // corner region
        {Scene::squareRects(0, 0, 5, 5, 5, 0, 5, 5), 0},   // touching: overlap in y only, gap 0
        {Scene::squareRects(0, 0, 5, 5, 8, 9, 2, 2), 25},  // 3² + 4²
        {Scene::squareRects(0, 0, 5, 5, 1, 1, 2, 2), 0},   // overlap
        {Scene::squareRects(0, 10, 5, 5, 1, 0, 2, 2), 64}, // overlap in x only
        {Scene::squarePoints(1, 2, 4, 6), 25},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    // The pair (1, 5) gives a positive result. The extreme pair would overflow if one were
    // subtracted from the other, and the test requires the sign to stay correct.
    EXPECT_GT(Scene::layerSort(1, 5), 0);
    EXPECT_LT(Scene::layerSort(ZOD::INT_MAX_VALUE, ZOD::INT_MIN_VALUE), 0) << "no overflow into the wrong sign";
}

struct SceneMouse : testing_support::OffscreenTest {};

TEST_F(SceneMouse, PointerPlusCameraTruncatedTowardsZero) {
    testing_support::startOffscreen([] {});
    ZOD::set_renderMode(RenderMode::HARDWARE);
    platform::Lib::current()->stage()->setPointer(10, 4);
    auto s = std::make_shared<Scene>();
    struct Case {
        double cameraX;
        int want;
    };
    // The pointer x is 10: 10 + 2.5 = 12.5 truncates to 12, and 10 - 2.5 = 7.5 truncates to 7.
    for (Case c : {Case{2.5, 12}, Case{-2.5, 7}}) {
        s->camera->x = c.cameraX;
        EXPECT_EQ(s->get_mouseX(), c.want) << c.cameraX;
    }
    s->camera->y = -0.5;
    // The pointer y is 4, and 4 - 0.5 = 3.5 truncates to 3.
    EXPECT_EQ(s->get_mouseY(), 3);
}

}  // namespace
