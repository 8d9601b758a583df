/*
 * Declares ZOD, a class of statics only that holds the engine's shared state and its helper
 * functions. Screen size, camera, tweener, stage and engine pointers, scene, console, bitmap
 * cache, sound settings and the random seed are inline statics, set by staticInit and changed by
 * the setters and by code that writes the public fields. The template helpers at the end move any
 * object through the free posX, posY, setPosX and setPosY functions, and several write the shared
 * scratch point. get_random, rand, shuffle and choose all advance the same seed.
 */
#pragma once
// The engine's global state and its static helpers. Never instantiated.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "core/text_form.hpp"
#include "engine/render_mode.hpp"
#include "engine/tween_type.hpp"  // tweens: ZOD::alarm's default type
#include "platform/audio/sound_transform.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/events/event_dispatcher.hpp"
#include "platform/geom/matrix.hpp"
#include "platform/geom/point.hpp"
#include "platform/geom/rectangle.hpp"

namespace platform {
class Sprite;
class Stage;
}  // namespace platform

namespace vantrel {

class Engine;
class Entity;
class Scene;
class Screen;
class Tweener;
// ---- tweens: types of ZOD::alarm and ZOD::tween ----
struct TweenOptions;
struct TweenValues;
namespace tweens::misc {
class Alarm;
class MultiVarTween;
}  // namespace tweens::misc
// ---- end tweens ----
namespace debug {
class Console;
}

using ScenePtr = std::shared_ptr<Scene>;

class ZOD {
public:
    ZOD() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.ZOD";

    /// Builds every static to its initial value (called once at start-up, before any
    /// other engine code; tests call it again to start clean).
    static void staticInit();

    static inline const std::string VERSION = "2.5.2";
    // About 1.79e308, computed with pow on each call.
    static double NUMBER_MAX_VALUE() { return 179 * std::pow(10.0, 306); }
    // Written as -2147483647 - 1 so every operand is an int; the literal 2147483648 alone is too
    // large for int.
    static constexpr std::int32_t INT_MIN_VALUE = -2147483647 - 1;
    static constexpr std::int32_t INT_MAX_VALUE = 2147483647;
    // Both are negative, so angle() and angleXY() count angles with y's sign flipped: from (0, 0),
    // the point (0, 1) lies at 270 and (0, -1) at 90.
    static constexpr double DEG = -180 / M_PI;
    static constexpr double RAD = M_PI / -180;
    static inline std::int32_t blackColor = 0;

    // Logical size, set by resize from the window size over the screen's full scale.
    static inline std::int32_t width = 0, height = 0;
    static inline std::int32_t windowWidth = 0, windowHeight = 0;
    static inline bool fixed = false;
    static inline double frameRate = 0;
    static inline double assignedFrameRate = 0;
    // Added to each Touch's time on its update.
    static inline double elapsed = 0;
    static inline double rate = 1;
    static inline std::shared_ptr<Screen> screen;
    static inline platform::BitmapDataPtr buffer;
    static inline platform::Rectangle bounds;
    static inline std::string defaultFont = "font/04B_03__.ttf";
    // Offset added by Touch's scene getters; null until staticInit runs.
    static inline std::shared_ptr<platform::Point> camera;
    static inline std::shared_ptr<Tweener> tweener;
    static inline bool focused = false;
    static inline double halfWidth = 0, halfHeight = 0;
    static inline std::vector<std::int32_t> orientations;
    // Not owned; staticInit sets both to null.
    static inline platform::Stage* stage = nullptr;
    static inline Engine* engine = nullptr;

    // Scratch objects: valid only between a borrower's write and its next call out.
    static inline platform::Point point, point2, zero;
    static inline platform::Rectangle rect;
    static inline platform::Matrix matrix;
    static inline std::shared_ptr<platform::Sprite> sprite;
    static inline std::shared_ptr<Entity> entity;

    // Scene access: assigning queues a switch for the next update.
    static const ScenePtr& get_scene() { return _scene; }
    static ScenePtr set_scene(const ScenePtr& value);
    // get_world and set_world are the same as the scene accessors.
    static const ScenePtr& get_world() { return _scene; }
    static ScenePtr set_world(const ScenePtr& value) { return set_scene(value); }
    /// Makes the queued scene current at once, without ending or beginning anything.
    /// With nothing queued the current scene stays.
    static void swapScene();
    // True when no switch is queued.
    static bool gotoIsNull() { return !_goto; }

    static std::optional<RenderMode> get_renderMode() { return _renderMode; }
    static std::optional<RenderMode> set_renderMode(std::optional<RenderMode> mode);

    static void resize(int width, int height);
    static void resizeStage(int width, int height);
    static void setCamera(double x = 0, double y = 0);
    static void resetCamera() { setCamera(0, 0); }
    static bool get_fullscreen();
    static bool set_fullscreen(bool value);

    static double get_volume() { return _volume; }
    static double set_volume(double value);
    static double get_pan() { return _pan; }
    static double set_pan(double value);

    static platform::BitmapDataPtr getBitmap(const std::string& source);
    static bool removeBitmap(const std::string& source);
    static platform::BitmapDataPtr createBitmap(int width, int height, bool transparent = false,
                                                std::uint32_t color = 0);

    /// The debug console, created on first read.
    static debug::Console& get_console();
    // True once get_console has created the console; log and watch do nothing before that.
    static bool consoleEnabled() { return static_cast<bool>(_console); }
    /// Forwards to the console's log when it exists; creates nothing.
    template <class... A>
    static void log(const A&... values) {
        // Each value becomes text through the textOf overloads, then all go to the console in one
        // call.
        if (consoleEnabled()) logValues({textOf(values)...});
    }
    /// Forwards to the console's watch list when it exists; creates nothing.
    template <class... A>
    static void watch(const A&... names) {
        // Each name must convert to std::string.
        if (consoleEnabled()) watchNames({std::string(names)...});
    }

    // Sets the base that the next timeFlag measures from, and returns the value.
    static double set_time(double value) {
        _time = value;
        return value;
    }

    // ---- utilities ----
    static double clamp(double value, double min, double max);
    // No clamping, and equal min and max divide by zero. Example: scale(5, 0, 10, 100, 200) is
    // 150.
    static double scale(double value, double min, double max, double min2, double max2);
    // The same map, then held inside the output range in either order.
    static double scaleClamp(double value, double min, double max, double min2, double max2);
    static std::int32_t sign(double value);
    // Moves value by amount towards target and stops on it: approach(1, 10, 4) is 5, approach(8,
    // 10, 4) is 10.
    static double approach(double value, double target, double amount);
    // The default t of 1 gives b.
    static double lerp(double a, double b, double t = 1);
    static double round(double num, int precision);
    // Takes 64-bit colours so literals above 0x7FFFFFFF, with a high alpha byte, fit; without t
    // the result is toColor.
    static std::int32_t colorLerp(std::int64_t fromColor, std::int64_t toColor, std::optional<double> t = std::nullopt);

    static double angle(double x1, double y1, double x2, double y2);
    static double angleDifference(double angle1, double angle2);
    template <class T>
    static void angleXY(T& object, double angle, double length = 1, double x = 0, double y = 0);
    template <class T, class A>
    static void rotateAround(T& object, const A& anchor, double angle = 0, bool relative = true);
    template <class T, class A>
    static void anchorTo(T& object, const A& anchor, double distance = 0);
    template <class T>
    static void stepTowards(T& object, double x, double y, double distance = 1);
    template <class T>
    static void clampInRect(T& object, double x, double y, double width, double height, double margin = 0);
    static double distance(double x1, double y1, double x2 = 0, double y2 = 0);
    static double distanceSquared(double x1, double y1, double x2 = 0, double y2 = 0);
    static double distanceRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2,
                                double h2);
    static double distanceRectPoint(double px, double py, double rx, double ry, double rw, double rh);

    static std::int32_t getColorRGB(std::int32_t r = 0, std::int32_t g = 0, std::int32_t b = 0);
    static std::int32_t getColorHSV(double h, double s, double v);
    static double getColorHue(std::int32_t color);
    static double getColorSaturation(std::int32_t color);
    static double getColorValue(std::int32_t color);
    static std::int32_t getRed(std::int32_t color) { return (color >> 16) & 0xFF; }
    static std::int32_t getGreen(std::int32_t color) { return (color >> 8) & 0xFF; }
    static std::int32_t getBlue(std::int32_t color) { return color & 0xFF; }

    template <class T>
    static int indexOf(const std::vector<T>& list, const T& value);
    /// The element after `current`; none for an empty list.
    template <class T>
    static std::optional<T> next(const T& current, const std::vector<T>& options, bool loop = true);
    template <class T>
    static std::optional<T> prev(const T& current, const std::vector<T>& options, bool loop = true);
    // Any current other than a gives a, so swap toggles only between a and b.
    template <class T>
    static T swap(const T& current, const T& a, const T& b) { return current == a ? b : a; }
    template <class T>
    static void clear(std::vector<T>& list) { list.clear(); }
    static std::vector<std::int32_t> frames(std::int32_t from, std::int32_t to, std::int32_t skip = 0);
    template <class T>
    static void shuffle(std::vector<T>& list);
    template <class T>
    static T choose(const std::vector<T>& values);
    template <class T, class... R>
    static T choose(const T& first, const R&... rest) { return choose(std::vector<T>{first, static_cast<T>(rest)...}); }

    // The seed as last set, not the current position in the sequence, which lives in _seed.
    static std::int32_t get_randomSeed() { return _randomSeed; }
    static std::int32_t set_randomSeed(double value);
    static void randomizeSeed();
    static double get_random();
    static std::int32_t rand(double amount);

    static double timeFlag();

    // ---- tweens (zod_tweens.cpp) ----
    /// An alarm of `delay` (seconds, or steps in fixed-step mode) that calls `complete`
    /// when it runs out, added and started on `tweener` (null: the global one).
    static std::shared_ptr<tweens::misc::Alarm> alarm(double delay, platform::Listener complete,
                                                      TweenType type = TweenType::OneShot,
                                                      const std::shared_ptr<Tweener>& tweener = nullptr);
    /// Tweens the named fields of `object` to `values` over `duration` on the object itself
    /// when it is a Tweener, else on the global tweener. With a delay in `options` the
    /// delay is taken out of them, the start is scheduled on the global tweener and the
    /// result is null.
    static std::shared_ptr<tweens::misc::MultiVarTween> tween(const std::shared_ptr<Object>& object,
                                                              const TweenValues* values, double duration,
                                                              TweenOptions* options = nullptr);
    // ---- end tweens ----

    // ---- state read by the engine and the console ----
    static inline ScenePtr _scene;
    // The scene that the next swapScene makes current; empty when nothing is queued.
    static inline ScenePtr _goto;
    static inline std::shared_ptr<debug::Console> _console;
    static inline double _time = 0;
    static inline double _updateTime = 0, _renderTime = 0, _gameTime = 0, _systemTime = 0;
    // Bitmaps by source path; entries stay until removeBitmap.
    static inline std::unordered_map<std::string, platform::BitmapDataPtr> _bitmap;
    // Current state of the random sequence, moved by advanceSeed.
    static inline std::int32_t _seed = 0;
    static inline double _volume = 1;
    static inline double _pan = 0;
    // Kept in step with _volume and _pan by their setters.
    static inline platform::SoundTransform _soundTransform;

private:
    static inline std::optional<RenderMode> _renderMode;
    static inline std::int32_t _randomSeed = 0;
    // One step of the sequence shared by get_random, rand, shuffle and choose.
    static void advanceSeed();
    static std::string textOf(const std::string& s) { return s; }
    // A null pointer prints as null instead of being read.
    static std::string textOf(const char* s) { return s ? s : "null"; }
    static std::string textOf(std::nullptr_t) { return "null"; }
    static std::string textOf(double v) { return toText(v); }
    static std::string textOf(bool v) { return v ? "true" : "false"; }
    template <class T>
    static std::string textOf(const T& v) {
        // Integers and other arithmetic types print through the double conversion; any other type
        // needs a toString member.
        if constexpr (std::is_arithmetic_v<T>) return toText(static_cast<double>(v));
        else return v.toString();
    }
    static void logValues(const std::vector<std::string>& values);
    static void watchNames(const std::vector<std::string>& names);
};

// Position access for the helpers that move objects: anything with x and y fields;
// classes with position properties add overloads of posX/posY/setPosX/setPosY.
template <class T>
double posX(const T& o) { return o.x; }
template <class T>
double posY(const T& o) { return o.y; }
template <class T>
void setPosX(T& o, double v) { o.x = v; }
template <class T>
void setPosY(T& o, double v) { o.y = v; }

template <class T>
void ZOD::angleXY(T& object, double angle, double length, double x, double y) {
    setPosX(object, x + std::cos(angle * RAD) * length);
    setPosY(object, y + std::sin(angle * RAD) * length);
}

template <class T, class A>
void ZOD::rotateAround(T& object, const A& anchor, double angle, bool relative) {
    const double ax = posX(anchor), ay = posY(anchor);
    if (relative) angle += ZOD::angle(ax, ay, posX(object), posY(object));
    ZOD::angleXY(object, angle, distance(ax, ay, posX(object), posY(object)), ax, ay);
}

template <class T, class A>
void ZOD::anchorTo(T& object, const A& anchor, double distance) {
    point.x = posX(object) - posX(anchor);
    point.y = posY(object) - posY(anchor);
    if (point.length() > distance) point.normalize(distance);
    setPosX(object, posX(anchor) + point.x);
    setPosY(object, posY(anchor) + point.y);
}

template <class T>
void ZOD::stepTowards(T& object, double x, double y, double distance) {
    point.x = x - posX(object);
    point.y = y - posY(object);
    if (point.length() <= distance) {
        setPosX(object, x);
        setPosY(object, y);
        return;
    }
    point.normalize(distance);
    setPosX(object, posX(object) + point.x);
    setPosY(object, posY(object) + point.y);
}

template <class T>
void ZOD::clampInRect(T& object, double x, double y, double width_, double height_, double margin) {
    setPosX(object, clamp(posX(object), x + margin, x + width_ - margin));
    setPosY(object, clamp(posY(object), y + margin, y + height_ - margin));
}

template <class T>
int ZOD::indexOf(const std::vector<T>& list, const T& value) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == value) return static_cast<int>(i);
    return -1;
}

template <class T>
std::optional<T> ZOD::next(const T& current, const std::vector<T>& options, bool loop) {
    if (options.empty()) return std::nullopt;
    const int n = static_cast<int>(options.size());
    const int i = indexOf(options, current);
    if (loop) return options[static_cast<std::size_t>(((i + 1) % n + n) % n)];
    return options[static_cast<std::size_t>(std::max(0, std::min(i + 1, n - 1)))];
}

template <class T>
std::optional<T> ZOD::prev(const T& current, const std::vector<T>& options, bool loop) {
    if (options.empty()) return std::nullopt;
    const int n = static_cast<int>(options.size());
    const int i = indexOf(options, current);
    if (loop) return options[static_cast<std::size_t>(((i - 1 + n) % n + n) % n)];
    return options[static_cast<std::size_t>(std::max(i - 1, 0))];
}

template <class T>
void ZOD::shuffle(std::vector<T>& list) {
    for (std::size_t i = list.size(); i-- > 1;) {
        auto j = static_cast<std::size_t>(rand(static_cast<double>(i + 1)));
        std::swap(list[i], list[j]);
    }
}

template <class T>
T ZOD::choose(const std::vector<T>& values) {
    if (values.empty()) fail("Can't choose a random element on an empty array");
    return values[static_cast<std::size_t>(rand(static_cast<double>(values.size())))];
}

}  // namespace vantrel
