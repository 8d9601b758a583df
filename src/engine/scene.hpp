#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/entity.hpp"
#include "engine/graphic.hpp"
#include "engine/mask.hpp"
#include "engine/tweener.hpp"
#include "platform/display/sprite.hpp"
#include "platform/geom/point.hpp"

namespace vantrel {

/// A world of entities with its camera and the sprite it draws into. Every entity of the
/// scene is linked into an update list, the render list of its layer, the list of its
/// collision type and the name map; the links live in the entities. add, remove and
/// recycle only queue: updateLists applies the queues, so no list changes while a pass
/// walks it. Entities found by the single-entity queries stay valid until the next
/// updateLists.
class Scene : public Tweener {
    VANTREL_OBJECT("com.vantrel.Scene")
public:
    Scene();
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool visible = true;
    std::shared_ptr<platform::Point> camera;
    std::shared_ptr<platform::Sprite> sprite;
    /// Layers hidden or shown by showLayer; a layer without an entry is shown. The debug
    /// console reads and writes it.
    std::unordered_map<std::int32_t, bool> _layerDisplay;

    // ---- hooks and passes ----
    virtual void begin() {}
    virtual void end() {}
    virtual void focusGained() {}
    virtual void focusLost() {}
    /// The update pass: newest entity first, its tweens and update() while active, then its
    /// graphic's update() while the graphic is active.
    void update() override;
    /// The render pass: layers from the highest number (farthest back), each from its back
    /// entity to its front one; in HARDWARE mode inside the tile batch bracket.
    virtual void render();
    /// Applies the queued removals, additions (when shouldAdd) and recyclings, in that
    /// order; entries queued by hooks are handled in the same phase.
    void updateLists(bool shouldAdd = true);

    // ---- queueing ----
    EntityPtr add(const EntityPtr& e);
    template <class T>
        requires(std::derived_from<T, Entity> && !std::same_as<T, Entity>)
    std::shared_ptr<T> add(const std::shared_ptr<T>& e) {
        add(EntityPtr(e));
        return e;
    }
    EntityPtr remove(const EntityPtr& e);
    EntityPtr recycle(const EntityPtr& e);
    void removeAll();
    template <class List>
    void addList(const List& list) {
        for (const auto& e : list) add(e);
    }
    template <class List>
    void removeList(const List& list) {
        for (const auto& e : list) remove(e);
    }
    /// The newest recycled T (of exactly that class) when there is one free, else a new T
    /// made from args (a recycled entity does not get them); queued for adding when
    /// addToScene.
    template <class T = Entity, class... A>
    std::shared_ptr<T> create(bool addToScene = true, A&&... args) {
        // Pools hold one most-derived class each, so the cast cannot fail.
        std::shared_ptr<T> e = std::static_pointer_cast<T>(popRecycled(typeid(T)));
        if (!e) e = std::make_shared<T>(std::forward<A>(args)...);
        if (addToScene) add(EntityPtr(e));
        return e;
    }

    // ---- list maintenance (updateLists and the entity's setters) ----
    void addUpdate(Entity& e);
    void removeUpdate(Entity& e);
    void addRender(Entity& e);
    void removeRender(Entity& e);
    void addType(Entity& e);
    void removeType(Entity& e);
    void registerName(Entity& e);
    /// Drops the name's entry only when it is e's own registration.
    void unregisterName(Entity& e);

    // ---- layers and pointer ----
    void showLayer(std::int32_t layer, bool show = true) { _layerDisplay[layer] = show; }
    bool layerVisible(std::int32_t layer) const;
    /// Comparator of the layer list: highest layer first.
    static std::int32_t layerSort(std::int32_t a, std::int32_t b);
    std::int32_t get_mouseX() const;
    std::int32_t get_mouseY() const;
    std::int32_t get_count() const { return _count; }

    // ---- look-ups and counts ----
    Entity* getInstance(std::string_view name) const;
    void getAll(std::vector<EntityPtr>& into) const;
    template <class T>
    void getClass(std::vector<EntityPtr>& into) const {
        getIf(into, [](const Entity& e) { return dynamic_cast<const T*>(&e) != nullptr; });
    }
    void getType(std::string_view type, std::vector<EntityPtr>& into) const;
    /// Back to front: the order the render pass draws them.
    void getLayer(std::int32_t layer, std::vector<EntityPtr>& into) const;
    Entity* typeFirst(std::string_view type) const;
    template <class T>
    Entity* classFirst() const {
        return firstIf([](const Entity& e) { return dynamic_cast<const T*>(&e) != nullptr; });
    }
    Entity* layerFirst(std::int32_t layer) const;
    Entity* layerLast(std::int32_t layer) const;
    Entity* get_first() const { return _updateFirst; }
    std::int32_t get_layers() const { return static_cast<std::int32_t>(_layerList.size()); }
    std::int32_t layerCount(std::int32_t layer) const;
    std::int32_t classCount(std::string_view className) const;
    std::int32_t typeCount(std::string_view type) const;
    std::int32_t get_uniqueTypes() const;
    std::int32_t get_layerNearest() const;
    std::int32_t get_layerFarthest() const;
    Entity* get_nearest() const;
    Entity* get_farthest() const;

    // ---- nearest-entity queries (first in type-list order wins a tie) ----
    Entity* nearestToRect(std::string_view type, double x, double y, double width, double height) const;
    Entity* nearestToPoint(std::string_view type, double x, double y, bool useHitboxes = false) const;
    Entity* nearestToEntity(std::string_view type, const Entity& e, bool useHitboxes = false) const;
    template <class T>
    Entity* nearestToClass(std::string_view type, const Entity& e, bool useHitboxes = false) const {
        return nearestToEntityIf(type, e, useHitboxes,
                                 [](const Entity& n) { return dynamic_cast<const T*>(&n) != nullptr; });
    }

    // ---- collision probes ----
    Entity* collideRect(std::string_view type, double rX, double rY, double rWidth, double rHeight) const;
    /// The hit on the lowest layer (drawn in front); on a tie the first in type-list order.
    Entity* collidePoint(std::string_view type, double pX, double pY) const;
    /// Steps along the segment probing with collidePoint; p receives the last free point.
    Entity* collideLine(std::string_view type, std::int32_t fromX, std::int32_t fromY, std::int32_t toX,
                        std::int32_t toY, std::int32_t precision = 1, platform::Point* p = nullptr) const;
    void collideRectInto(std::string_view type, double rX, double rY, double rWidth, double rHeight,
                         std::vector<EntityPtr>& into) const;
    void collidePointInto(std::string_view type, double pX, double pY, std::vector<EntityPtr>& into) const;
    void collideCircleInto(std::string_view type, double circleX, double circleY, double radius,
                           std::vector<EntityPtr>& into) const;

    // ---- layer order ----
    bool isAtFront(const Entity& e) const { return !e._renderPrev; }
    bool isAtBack(const Entity& e) const { return !e._renderNext; }
    bool bringToFront(Entity& e);
    bool sendToBack(Entity& e);
    bool bringForward(Entity& e);
    bool sendBackward(Entity& e);

    // ---- wrapping and recycling ----
    EntityPtr addGraphic(const GraphicPtr& graphic, std::int32_t layer = 0, double x = 0, double y = 0);
    EntityPtr addMask(const MaskPtr& mask, const std::string& type, std::int32_t x = 0, std::int32_t y = 0);
    /// Empties the pools of every class of that name.
    void clearRecycled(std::string_view className);
    template <class T>
    void clearRecycled() {
        clearPool(typeid(T));
    }
    void clearRecycledAll();

    // ---- squared distances ----
    static double squarePoints(double x1, double y1, double x2, double y2);
    static double squareRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);
    static double squarePointRect(double px, double py, double rx, double ry, double rw, double rh);

private:
    struct LayerList {
        Entity* first = nullptr;  // front: drawn last
        Entity* last = nullptr;   // back: drawn first
        std::int32_t count = 0;
    };
    struct TypeList {
        Entity* first = nullptr;  // newest
        std::int32_t count = 0;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
    using EntityTest = bool (*)(const Entity&);

    /// Pops the head of the class's recycle chain, dropping entities that are in use (in a
    /// scene or queued for adding) from the chain on the way; null when none is free.
    EntityPtr popRecycled(std::type_index type);
    void clearPool(std::type_index type);
    void getIf(std::vector<EntityPtr>& into, EntityTest test) const;
    Entity* firstIf(EntityTest test) const;
    Entity* nearestToEntityIf(std::string_view type, const Entity& e, bool useHitboxes, EntityTest test) const;
    void swapRender(Entity& front, Entity& back);

    std::vector<EntityPtr> _add;
    std::vector<EntityPtr> _remove;
    std::vector<EntityPtr> _recycle;
    Entity* _updateFirst = nullptr;
    std::int32_t _count = 0;
    bool _layerSort = false;
    /// Every layer with entities, each once; descending after a render pass.
    std::vector<std::int32_t> _layerList;
    /// Per layer with entities: its render list's ends and its count.
    std::unordered_map<std::int32_t, LayerList> _layers;
    /// Keyed by the entities' static class names.
    std::unordered_map<std::string_view, std::int32_t> _classCount;
    /// A type's entry stays (empty) after its last entity leaves.
    TextMap<TypeList> _types;
    /// Recycle chains keyed by the entities' most-derived class: a subclass that answers
    /// its base's name still pools apart from it.
    std::unordered_map<std::type_index, Entity*> _recycled;
    TextMap<Entity*> _entityNames;
    /// Entries of names that left, kept for the next names to come: entities named and
    /// churned every frame then cost no allocation. At most kSpareNames.
    std::vector<TextMap<Entity*>::node_type> _spareNames;
    static constexpr std::size_t kSpareNames = 256;
};

}  // namespace vantrel
