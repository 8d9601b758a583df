/*
 * An in-game debug overlay. enable attaches one sprite tree to the stage, but only once there is a
 * stage and all six engine bitmaps load; from then on update runs every frame and acts by mode.
 * While the game runs it refreshes the frame-rate, memory and entity-count read-outs; when paused
 * it lets the log scroll; when paused in debug mode over a halted engine it lets the mouse and
 * keys select, drag and move entities and pan the camera. These modes share LOG, ENTITY_LIST
 * (every entity in the scene), SCREEN_LIST (those on camera on a visible layer), SELECT_LIST,
 * LAYER_LIST counts and _entRect, which holds either the selection box or the last mouse point of
 * a drag or pan.
 */
#include "engine/debug/console.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <variant>

#include "core/reflect.hpp"
#include "core/text_form.hpp"
#include "core/trace.hpp"
#include "engine/debug/layer_list.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphic.hpp"
#include "engine/mask.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/font.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/event.hpp"
#include "platform/system.hpp"

namespace vantrel::debug {

using platform::Graphics;
using platform::Rectangle;
using utils::Input;

namespace {

// The entity-count tab's normal box width, and the corner radius that a widened tab also adds to
// its width.
constexpr double kEntityTabWidth = 100;
constexpr double kTabCornerRadius = 20;
// Key codes checked through Input; the four arrow codes also make up the "_ARROWS" group that the
// constructor defines.
constexpr std::int32_t kShift = 16, kControl = 17, kKeyA = 65;
constexpr std::int32_t kRight = 39, kLeft = 37, kDown = 40, kUp = 38;

// Members readable and writable by name. A write to debugDraw goes through set_debugDraw, so it
// also refreshes the overlay; visible, paused and debug go through their getters and setters;
// width and height have only a getter.
const Member kConsoleMembers[] = {
    reflect::field<&Console::toggleKey>("toggleKey"),
    Member{"debugDraw", false, [](const Object& o) -> Value { return static_cast<const Console&>(o).debugDraw; },
           [](Object& o, const Value& v) { static_cast<Console&>(o).set_debugDraw(reflect::fromValue<bool>(v)); }},
    reflect::field<&Console::_enabled>("_enabled"),
    reflect::field<&Console::_visible>("_visible"),
    reflect::field<&Console::_paused>("_paused"),
    reflect::field<&Console::_debug>("_debug"),
    reflect::field<&Console::_scrolling>("_scrolling"),
    reflect::field<&Console::_selecting>("_selecting"),
    reflect::field<&Console::_dragging>("_dragging"),
    reflect::field<&Console::_panning>("_panning"),
    reflect::field<&Console::_logHeight>("_logHeight"),
    reflect::field<&Console::_logScroll>("_logScroll"),
    reflect::field<&Console::_logLines>("_logLines"),
    reflect::prop<&Console::get_visible, &Console::set_visible>("visible"),
    reflect::prop<&Console::get_paused, &Console::set_paused>("paused"),
    reflect::prop<&Console::get_debug, &Console::set_debug>("debug"),
    reflect::getter<&Console::get_width>("width"),
    reflect::getter<&Console::get_height>("height"),
};

/// The heading tab of the log and debug panels: w0 wide, 20 high, its upper right corner
/// a quarter curve.
void drawTab(Graphics& g, double w0) {
    // Example: w0 = 80 fills a rectangle 60 wide, then closes a path from (80,20) back to (60,20),
    // up to (60,0), and along a curve with control point (80,0) down to (80,20).
    g.drawRect(0, 0, w0 - 20, 20);
    g.moveTo(w0, 20);
    g.lineTo(w0 - 20, 20);
    g.lineTo(w0 - 20, 0);
    g.curveTo(w0, 0, w0, 20);
}

/// The standard text form of a value read by name.
std::string textOfValue(const Value& v) {
    // Each alternative is checked in turn; a value holding none of the four, such as monostate,
    // reads as "null".
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return toText(*d);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return "null";
}

// The log page's line pitch in each layout: it shows height ÷ pitch lines.
constexpr double kNarrowLinePitch = 8.5, kWideLinePitch = 16.5;

/// The (negative) leading that brings the format's lines down to the page's pitch, so
/// that every line the page counts fits on it; 0 for a font that already fits.
std::int32_t closeUpLeading(const platform::TextFormat& f, double pitch) {
    // A format with no font name or no size, or a name no font matches, gets 0.
    const platform::FontPtr font = f.font ? platform::Font::byName(*f.font) : nullptr;
    if (!font || !f.size) return 0;
    const platform::Font::Metrics m = font->metrics(*f.size, false, false);
    // Example: pitch 8.5 floors to 8, so a font with ascent plus descent of 10 gets -2; one
    // totalling 7 gets min(0, 1) = 0, because the result is never positive.
    return std::min(0, static_cast<std::int32_t>(std::floor(pitch)) - (m.ascent + m.descent));
}

/// A text field's format (copied in) and box.
void sizeText(platform::TextField& t, const platform::TextFormat& f, double width, double height) {
    t.set_defaultTextFormat(f);
    t.set_width(width);
    t.set_height(height);
}

/// The dark panel behind the frame-rate read-out and the button bar: its rounded corners
/// reach past the window's top and left edges, so only the lower right one shows.
void drawPanel(Graphics& g, double width) {
    g.clear();
    g.beginFill(0x000000, 0.75);
    // The 40×40 corner ellipse starts at (-20,-20), so only the lower right corner lands on
    // screen. Example: width 180 shows a panel 160 wide and 20 high.
    g.drawRoundRect(-20, -20, width, 40, 40, 40);
}

platform::SpritePtr sprite() { return std::make_shared<platform::Sprite>(); }
platform::TextFieldPtr textField() { return std::make_shared<platform::TextField>(); }

bool hovered(const platform::Bitmap& button) {
    // The mouse position is in the button's own coordinates. A button with no bitmap data is never
    // hovered.
    return button.bitmapData && button.bitmapData->rect().contains(button.get_mouseX(), button.get_mouseY());
}

}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Console, Object, kConsoleMembers)

Console::Console() {
    debugDraw = true;
    init();
    // A named group of the four arrow keys, which update checks together for shift+arrow panning
    // and moving.
    Input::define("_ARROWS", std::vector<std::int32_t>{kRight, kLeft, kDown, kUp});
}

Console::~Console() = default;

void Console::init() {
    // Creates every sprite and text field, so layout and update never see a null one. The logo and
    // button bitmaps are left to loadBitmaps.
    _sprite = sprite();
    _format = consoleFormat(8);
    _back = std::make_shared<platform::Bitmap>();
    _fpsRead = sprite();
    _fpsReadText = textField();
    _fpsInfo = sprite();
    _fpsInfoText0 = textField();
    _fpsInfoText1 = textField();
    _memReadText = textField();
    _layerList = std::make_shared<LayerList>();
    _logRead = sprite();
    _logReadText0 = textField();
    _logReadText1 = textField();
    _logScroll = 0;
    // A starting line count until layoutLog works one out from the window height.
    _logLines = 33;
    _entRead = sprite();
    _entReadText = textField();
    _debRead = sprite();
    _debReadText0 = textField();
    _debReadText1 = textField();
    _butRead = sprite();
    _entScreen = sprite();
    _entSelect = sprite();
    _entRect = Rectangle(0, 0, 0, 0);
    // Empties the log and the entity lists; the watch list starts with x and y, the names the
    // debug read shows for a single selected entity.
    LOG.clear();
    LAYER_LIST.clear();
    ENTITY_LIST.clear();
    SCREEN_LIST.clear();
    SELECT_LIST.clear();
    WATCH_LIST = {"x", "y"};
}

// All layout reads the window size through these two getters.
std::int32_t Console::get_width() const { return ZOD::windowWidth; }
std::int32_t Console::get_height() const { return ZOD::windowHeight; }

// Changes the one shared _format and returns a reference to it, so each call overwrites what the
// last one set; layoutLog copies the result before changing it. An align that matches none of the
// four constants keeps the previous alignment.
platform::TextFormat& Console::format(std::int32_t size, std::int32_t color, std::string_view align) {
    _format.size = size;
    _format.color = color;
    for (std::string_view a : {platform::TextFormatAlign::LEFT, platform::TextFormatAlign::RIGHT,
                               platform::TextFormatAlign::CENTER, platform::TextFormatAlign::JUSTIFY})
        if (align == a) _format.align = std::string(a);
    return _format;
}

void Console::setText(platform::TextField& field, const std::string& text) {
    // Leaves the field alone when the text already matches, so a read-out that has not changed
    // costs only the comparison.
    if (field.get_text() != text) field.set_text(text);
}

// ---- enabling and layout ------------------------------------------------------------

bool Console::loadBitmaps() {
    platform::BitmapDataPtr data[6];
    static const char* const ids[6] = {"gfx/debug/console_logo.png",   "gfx/debug/console_debug.png",
                                       "gfx/debug/console_output.png", "gfx/debug/console_play.png",
                                       "gfx/debug/console_pause.png",  "gfx/debug/console_step.png"};
    // Every bitmap must load before any slot is filled, so a failure leaves all six slots as they
    // were; _bmpLogo then stays empty and onResize draws no background.
    for (int i = 0; i < 6; ++i) {
        // Missing from the manifest or unreadable: the console stays off. A game without
        // the engine's assets hears why once, however often it asks.
        if (!platform::Assets::find(ids[i]) || !(data[i] = platform::Assets::getBitmapData(ids[i]))) {
            if (!_bitmapsReported) {
                std::fprintf(stderr, "Console: cannot load \"%s\" (an engine asset); the console stays off\n", ids[i]);
                std::fflush(stderr);
                _bitmapsReported = true;
            }
            return false;
        }
    }
    // The slot order matches the order of ids above.
    platform::BitmapPtr* slots[6] = {&_bmpLogo, &_butDebug, &_butOutput, &_butPlay, &_butPause, &_butStep};
    for (int i = 0; i < 6; ++i) *slots[i] = std::make_shared<platform::Bitmap>(data[i]);
    return true;
}

void Console::enable(std::optional<TraceCapture> capture, std::int32_t key) {
    // Stored before the early return, so calling enable again on an enabled console only changes
    // the toggle key.
    toggleKey = key;
    if (_enabled) return;
    // Without a stage (the engine is not on it yet) or the bitmaps, the console stays off
    // and a later call tries again.
    if (!ZOD::stage || !loadBitmaps()) return;
    _visible = true;
    // Set before the setup calls below, because set_debug and set_paused do nothing while _enabled
    // is false.
    _enabled = true;
    ZOD::stage->addChild(_sprite);
    buildLayout(get_width() >= BIG_WIDTH_THRESHOLD);
    // Leaves _debug set, so that after set_paused(false) below the first pause opens the debug
    // view and not the log.
    set_debug(true);
    // The listener and trace handler hold only a weak pointer, so they keep the console from
    // nothing and go quiet once it is gone. The pointer is empty unless a shared_ptr owns the
    // console.
    std::weak_ptr<Console> self = weak_from_this();
    ZOD::stage->addEventListener(platform::Event::RESIZE, [self](platform::Event&) {
        if (auto c = self.lock()) c->onResize();
    });
    onResize();
    set_paused(false);
    // An empty optional also differs from No, so trace capture is on unless No is passed.
    if (capture != TraceCapture::No) {
        setTraceHandler([self](const std::string& message, const std::vector<std::string>& extra, const PosInfos& pos) {
            // traceLog also prints the line, so captured traces still reach stdout, as
            // "Class(line): message"; the extra values are dropped.
            if (auto c = self.lock()) c->traceLog(message, pos.className, pos.lineNumber);
            else printTraceLine(formatTrace(message, extra, pos));  // the console is gone
        });
    }
    LOG.push_back("-- Vantrel v" + ZOD::VERSION + " --");
    // _enabled is true at this point, so this runs whenever the sprite is visible.
    if (_enabled && _sprite->visible) updateLog();
}

// Later addChild calls stack over earlier ones, so the background is added first. layoutMemory
// reads the phase-time widths, and layoutButtons places the bar from the phase-time and entity-tab
// positions, so both must come after those layouts.
void Console::buildLayout(bool wide) {
    _sprite->addChild(_back);
    _sprite->addChild(_entScreen);
    _entScreen->addChild(_entSelect);
    layoutEntityCount();
    layoutFrameRate(wide);
    _sprite->addChild(_layerList);
    layoutPhaseTimes(wide);
    layoutMemory(wide);
    layoutLog(wide);
    layoutDebugRead();
    layoutButtons();
}

// Top right.
void Console::layoutEntityCount() {
    _sprite->addChild(_entRead);
    _entRead->addChild(_entReadText);
    sizeText(*_entReadText, format(16, 0xFFFFFF, "right"), kEntityTabWidth, 20);
    // The tab's right edge meets the window's right edge: with width 800 and the 100-pixel box, x
    // = 700.
    _entRead->x = get_width() - _entReadText->get_width();
    drawEntityTab();
}

// Top left.
void Console::layoutFrameRate(bool wide) {
    _sprite->addChild(_fpsRead);
    _fpsRead->addChild(_fpsReadText);
    sizeText(*_fpsReadText, format(16), 70, 20);
    _fpsReadText->x = 2;
    _fpsReadText->y = 1;
    // Panel width 340 in the wide layout and 180 in the narrow one.
    drawPanel(_fpsRead->graphics(), wide ? 340 : 180);
}

// Built in both layouts, on screen only in the wide one.
void Console::layoutPhaseTimes(bool wide) {
    // In the narrow layout _fpsInfo stays off the display list, but its text fields are still
    // sized, because layoutMemory and updateButtons read their widths.
    if (wide) _sprite->addChild(_fpsInfo);
    _fpsInfo->addChild(_fpsInfoText0);
    _fpsInfo->addChild(_fpsInfoText1);
    for (auto& t : {_fpsInfoText0, _fpsInfoText1}) sizeText(*t, format(8, 0xAAAAAA), 60, 20);
    _fpsInfo->x = 75;
    _fpsInfoText1->x = 60;
    _fpsInfo->set_width(_fpsInfoText0->get_width() + _fpsInfoText1->get_width());
}

// Inside the frame-rate panel: after the phase times in the wide layout.
void Console::layoutMemory(bool wide) {
    _fpsRead->addChild(_memReadText);
    sizeText(*_memReadText, format(16), 110, 20);
    _memReadText->embedFonts = true;
    // Example: wide gives 60 + 75 + 60 + 5 = 200, just after the phase times; narrow gives 75 + 9
    // = 84, in the space the hidden phase times would fill.
    _memReadText->x = wide ? _fpsInfoText0->get_width() + _fpsInfo->x + _fpsInfoText1->get_width() + 5 : _fpsInfo->x + 9;
    _memReadText->y = 1;
}

void Console::layoutLog(bool wide) {
    const double h = get_height();
    _sprite->addChild(_logRead);
    _logRead->addChild(_logReadText0);
    _logRead->addChild(_logReadText1);
    sizeText(*_logReadText0, format(16, 0xFFFFFF), 80, 20);
    // A copy, so the leading change below does not leak into the shared _format.
    platform::TextFormat lines = wide ? format(16, 0xFFFFFF) : format(8, 0xFFFFFF);
    lines.leading = closeUpLeading(lines, wide ? kWideLinePitch : kNarrowLinePitch);
    _logReadText1->set_defaultTextFormat(lines);
    _logReadText0->selectable = false;
    _logReadText1->set_width(get_width());
    _logReadText0->x = 2;
    _logReadText0->y = 3;
    _logReadText0->set_text("OUTPUT:");
    _logHeight = static_cast<std::int32_t>(h) - 60;
    // The scrollbar track sits inside the log panel; _logBarGlobal is the same box moved down 40,
    // the panel's y while paused, so it can be tested against stage mouse positions.
    _logBar = Rectangle(8, 24, 16, _logHeight - 8);
    _logBarGlobal = _logBar.clone();
    _logBarGlobal.y += 40;
    // Example: a 600-high window gives _logHeight 540, so the wide pitch shows 32 lines (540 /
    // 16.5 = 32.7) and the narrow one 63 (540 / 8.5 = 63.5).
    _logLines = static_cast<std::int32_t>(_logHeight / (wide ? kWideLinePitch : kNarrowLinePitch));
}

// Bottom left.
void Console::layoutDebugRead() {
    const double h = get_height();
    _sprite->addChild(_debRead);
    _debRead->addChild(_debReadText0);
    _debRead->addChild(_debReadText1);
    sizeText(*_debReadText0, format(16, 0xFFFFFF), 80, 20);
    // The value list gets a quarter of the window height: 150 in a 600-high window.
    sizeText(*_debReadText1, format(8, 0xFFFFFF), 160, std::trunc(h * 0.25));
    _debReadText0->selectable = false;
    _debReadText0->x = 2;
    _debReadText0->y = 3;
    _debReadText1->x = 2;
    _debReadText1->y = 24;
    _debReadText0->set_text("DEBUG:");
    // Pins the panel to the bottom: 600 - (24 + 150) = 426.
    _debRead->y = h - (_debReadText1->y + _debReadText1->get_height());
}

// Each pair shares one place and works as one button.
void Console::layoutButtons() {
    _sprite->addChild(_butRead);
    // Debug and output sit at x 0 and play and pause at x 20, and updateButtons shows only one of
    // each pair, so each pair acts as one toggle.
    for (const auto& button : {_butDebug, _butOutput, _butPlay, _butPause, _butStep}) _butRead->addChild(button);
    _butPlay->x = 20;
    _butPause->x = 20;
    _butStep->x = 40;
    updateButtons();
    drawPanel(_butRead->graphics(), 100);
}

void Console::onResize() {
    // The old bitmap is disposed before it is dropped, since each resize builds a new one.
    if (_back->bitmapData) _back->bitmapData->dispose();
    _back->bitmapData = nullptr;
    const int w = get_width(), h = get_height();
    // A minimised window has no area: no background until it has one again.
    if (w > 0 && h > 0 && _bmpLogo && _bmpLogo->bitmapData) {
        platform::BitmapDataPtr back = ZOD::createBitmap(w, h, true, 0xFFFFFFFF);
        const platform::BitmapData& logo = *_bmpLogo->bitmapData;
        platform::Matrix& m = ZOD::matrix;
        m.identity();
        // Centres the logo: an 800-wide window and a 200-wide logo give tx = 300; a logo wider
        // than the window is placed at 0.
        m.tx = std::max(0.0, (back->width() - logo.width()) * 0.5);
        m.ty = std::max(0.0, (back->height() - logo.height()) * 0.5);
        m.scale(std::min(1.0, static_cast<double>(w) / back->width()), std::min(1.0, static_cast<double>(h) / back->height()));
        // The logo is multiplied onto the filled bitmap, the result is inverted, and then its
        // alpha is halved, which gives a half-transparent backdrop behind the paused view.
        back->draw(logo, &m, nullptr, platform::BlendMode::MULTIPLY);
        // Drawn into itself: the platform reads from a snapshot of the source.
        back->draw(*back, nullptr, nullptr, platform::BlendMode::INVERT);
        const platform::ColorTransform half(1, 1, 1, 0.5);
        back->colorTransform(back->rect(), half);
        _back->bitmapData = back;
    }
    // Runs even when no background was built, so the log panel still follows the new height.
    updateLog();
}

void Console::updateButtons() {
    // Buttons are null until loadBitmaps succeeds.
    if (!_butDebug) return;
    if (get_width() >= BIG_WIDTH_THRESHOLD) {
        const double a = _fpsInfo->x + _fpsInfoText0->get_width() + _fpsInfoText1->get_width();
        // Centres the bar between the end of the phase times and the entity tab. Example: 75 + 60
        // + 60 = 195 and tab x 700 give 195 + trunc(252.5) - 30 = 417.
        _butRead->x = a + std::trunc((_entRead->x - a) * 0.5) - 30;
    } else {
        _butRead->x = 180;
    }
    Engine* engine = ZOD::engine;
    const bool running = engine && !engine->paused;
    // The debug button offers to enter debug mode and the output button to leave it, so each shows
    // only in the paused state it can switch from.
    _butDebug->visible = _paused && !_debug;
    _butOutput->visible = _paused && _debug;
    // With no engine, running is false, so play shows.
    _butPlay->visible = !running;
    _butPause->visible = running;
    _butStep->visible = _paused;

    const bool overDebug = hovered(*_butDebug);
    // Both buttons in a pair share a place, so hovering either one lights both.
    _butDebug->alpha = _butOutput->alpha = overDebug ? 1 : 0.5;
    if (overDebug && Input::mousePressed) set_debug(!_debug);

    const bool overPlay = hovered(*_butPlay);
    _butPlay->alpha = _butPause->alpha = overPlay ? 1 : 0.5;
    if (overPlay && Input::mousePressed && engine) {
        // Flips only the engine's flag, not the console's _paused, so the game can run under the
        // paused debug view; update then redraws the overlay every frame.
        engine->paused = !engine->paused;
        renderEntities();
    }

    const bool overStep = hovered(*_butStep);
    _butStep->alpha = overStep ? 1 : 0.5;
    if (overStep && Input::mousePressed) stepFrame();
}

// ---- modes --------------------------------------------------------------------------

bool Console::set_paused(bool v) {
    // Does nothing and reports false until the console is enabled.
    if (!_enabled) return false;
    _paused = v;
    if (ZOD::engine) ZOD::engine->paused = v;
    // The background, entity overlay and button bar exist only in the paused view.
    _back->visible = _entScreen->visible = _butRead->visible = v;
    if (v) {
        // Re-entering debug mode refetches the entity lists for the scene as it now is.
        if (_debug) set_debug(true);
        else updateLog();
    } else {
        // A gesture the toggle key cut short must not come back at the next pause.
        endGestures();
        _debRead->visible = false;
        _logRead->visible = true;
        updateLog();
        // The lists hold shared pointers, so clearing them on resume keeps the console from
        // holding entities while the game runs.
        ENTITY_LIST.clear();
        SCREEN_LIST.clear();
        SELECT_LIST.clear();
    }
    return _paused;
}

void Console::endGestures() {
    _selecting = _dragging = _panning = _scrolling = false;
    // Wipes any half-drawn selection box.
    _entSelect->graphics().clear();
}

bool Console::set_debug(bool v) {
    if (!_enabled) return false;
    _debug = v;
    _debRead->visible = v;
    _logRead->visible = !v;
    // Leaving debug mode redraws the log, and renderEntities below hides the overlay.
    if (v) updateEntityLists();
    else updateLog();
    renderEntities();
    return _debug;
}

bool Console::set_debugDraw(bool v) {
    debugDraw = v;
    // Passing false keeps ENTITY_LIST and only rebuilds SCREEN_LIST before the redraw adds or
    // drops the mask outlines; renderEntities does nothing outside debug mode.
    updateEntityLists(false);
    renderEntities();
    return v;
}

// Whether the overlay sprite is drawn, which is separate from _visible, the flag that show and
// hide keep for whether the sprite is on the stage.
bool Console::get_visible() const { return _sprite->visible; }

bool Console::set_visible(bool v) {
    _sprite->visible = v;
    // A sprite that becomes visible again redraws the log to catch up with lines added while it
    // was hidden.
    if (_enabled && v) updateLog();
    return _sprite->visible;
}

void Console::show() {
    // show and hide add or remove the sprite at most once each, and update does nothing while the
    // console is hidden.
    if (_visible) return;
    if (ZOD::stage) ZOD::stage->addChild(_sprite);
    _visible = true;
}

void Console::hide() {
    if (!_visible) return;
    if (ZOD::stage) ZOD::stage->removeChild(_sprite.get());
    _visible = false;
}

void Console::update() {
    if (!_enabled || !_visible) return;
    Engine* engine = ZOD::engine;
    const bool engineHalted = engine && engine->paused;
    // Re-anchored every frame so the entity tab and layer list follow window resizes; the layer
    // list sits 20 pixels from the right edge, centred vertically.
    _entRead->x = get_width() - _entReadText->get_width();
    _layerList->x = get_width() - _layerList->get_width() - 20;
    _layerList->y = (get_height() - _layerList->get_height()) * 0.5;
    _layerList->visible = engineHalted && _debug;
    if (_butRead->visible) updateButtons();

    if (_paused && _debug) {
        const ScenePtr& scene = ZOD::get_scene();
        // Refetches everything only when the scene has changed or its entity count no longer
        // matches ENTITY_LIST; otherwise it recomputes SCREEN_LIST alone. _listedScene is weak, so
        // it never keeps an old scene alive.
        updateEntityLists(scene && (scene->get_count() != static_cast<std::int32_t>(ENTITY_LIST.size()) ||
                                    scene != _listedScene.lock()));
        if (engine && engine->paused) {
            if (Input::mousePressed) {
                const std::int32_t mx = Input::get_mouseFlashX(), my = Input::get_mouseFlashY();
                // Presses on the 20-pixel top strip or on the debug read in the lower left are
                // ignored, so the panels can be used without starting a gesture.
                const bool overRead = mx <= _debReadText1->get_width() && my >= _debRead->y;
                if (my > 20 && !overRead) {
                    // Shift-press drags the selection, or pans the camera when nothing is
                    // selected; a plain press starts a selection box.
                    if (Input::check(kShift)) {
                        if (!SELECT_LIST.empty()) startDragging();
                        else startPanning();
                    } else {
                        startSelection();
                    }
                }
            } else {
                // A gesture starts on the frame of the press and is updated on each later frame,
                // including the frame of release, which ends it.
                if (_selecting) updateSelection();
                if (_dragging) updateDragging();
                if (_panning) updatePanning();
            }
            // A selects everything on screen, or clears the selection when it holds as many
            // entities as SCREEN_LIST.
            if (Input::pressed(kKeyA)) selectAll();
            if (Input::check(kShift)) {
                if (!SELECT_LIST.empty()) {
                    // With a selection, each shift+arrow press moves it one pixel; without one,
                    // holding shift+arrow pans one pixel per frame.
                    if (Input::pressed("_ARROWS")) updateKeyMoving();
                } else if (Input::check("_ARROWS")) {
                    updateKeyPanning();
                }
            }
            updateDebugRead();
        } else {
            // The engine is running under the debug view, so boxes and read-outs are refreshed
            // every frame.
            renderEntities();
            updateFPSRead();
            updateEntityCount();
            updateDebugRead();
        }
    } else if (_paused) {
        // Log-only pause: a press on the scrollbar starts a scroll, which continues while the
        // mouse is held.
        if (_scrolling) updateScrolling();
        else if (Input::mousePressed) startScrolling();
    } else {
        updateFPSRead();
        updateEntityCount();
    }
    // Checked last, after this frame's handling in the current mode.
    if (Input::pressed(toggleKey)) set_paused(!_paused);
}

// ---- debug view ---------------------------------------------------------------------

void Console::updateEntityLists(bool fetch) {
    const ScenePtr& scene = ZOD::get_scene();
    if (fetch) {
        ENTITY_LIST.clear();
        _listedScene = scene;
        if (scene) scene->getAll(ENTITY_LIST);
        // Counts are zeroed and not erased, so a layer that has emptied still shows 0 in the layer
        // list.
        for (auto& [layer, count] : LAYER_LIST) count = 0;
    }
    SCREEN_LIST.clear();
    for (const EntityPtr& e : ENTITY_LIST) {
        if (Scene* s = e->get_scene()) {
            const platform::Point& camera = *s->camera;
            // Tests the entity at its own position against a screen-sized box at its scene's
            // camera; it must also be on a visible layer.
            if (e->collideRect(e->get_x(), e->get_y(), camera.x, camera.y, ZOD::width, ZOD::height) &&
                s->layerVisible(e->get_layer()))
                SCREEN_LIST.push_back(e);
        }
        if (fetch) ++LAYER_LIST[e->get_layer()];
    }
    if (fetch) _layerList->set(LAYER_LIST);
}

bool Console::isSelected(const Entity& e) const {
    // Compared by address, since callers hold an Entity reference and not its shared pointer.
    return std::any_of(SELECT_LIST.begin(), SELECT_LIST.end(), [&](const EntityPtr& s) { return s.get() == &e; });
}

void Console::renderEntities() {
    _entScreen->visible = _debug;
    if (!_debug) return;
    Graphics& g = _entScreen->graphics();
    g.clear();
    const double fsx = ZOD::screen ? ZOD::screen->fullScaleX() : 1, fsy = ZOD::screen ? ZOD::screen->fullScaleY() : 1;
    const platform::Point& camera = *ZOD::camera;
    for (const EntityPtr& e : SCREEN_LIST) {
        const GraphicPtr& graphic = e->get_graphic();
        // Each graphic's scroll factor shifts its camera offset; an entity without a graphic uses
        // 1.
        const double sx = graphic ? graphic->scrollX : 1, sy = graphic ? graphic->scrollY : 1;
        const bool selected = isSelected(*e);
        const std::uint32_t boxColor = selected ? 0xFFFFFF : 0x00FF00, originColor = selected ? 0xFFFFFF : 0xFF0000;
        if (e->width != 0 && e->height != 0) {
            g.lineStyle(1, boxColor);
            // Example: x 100, originX 8, camera.x 50 and scrollX 0.5 give (100 - 8 - 25) × fsx =
            // 67 at full scale 1.
            g.drawRect((e->get_x() - e->originX - camera.x * sx) * fsx, (e->get_y() - e->originY - camera.y * sy) * fsy,
                       e->width * fsx, e->height * fsy);
            if (debugDraw && e->get_mask()) {
                g.lineStyle(1, 0x0000FF);
                e->get_mask()->debugDraw(g, fsx, fsy);
            }
        }
        // The origin circle is drawn even for zero-size entities, which get no box.
        g.lineStyle(1, originColor);
        g.drawCircle((e->get_x() - camera.x * sx) * fsx, (e->get_y() - camera.y * sy) * fsy, 3);
    }
}

void Console::selectEntities(Rectangle& rect) {
    // Normalises a box dragged up or left, so a negative size becomes a positive one, and widens a
    // plain click to 1 pixel so it can still hit. Example: x 200 and width -50 become x 150 and
    // width 50.
    if (rect.width < 0) {
        rect.x += rect.width;
        rect.width = -rect.width;
    } else if (rect.width == 0) {
        rect.width = 1;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    } else if (rect.height == 0) {
        rect.height = 1;
    }
    Rectangle& box = ZOD::rect;
    // A 6×6 box centred on each entity's origin is what the selection box has to touch.
    box.width = box.height = 6;
    const double fsx = ZOD::screen ? ZOD::screen->fullScaleX() : 1, fsy = ZOD::screen ? ZOD::screen->fullScaleY() : 1;
    // Holding Control keeps the current selection and adds to it; otherwise each sweep starts
    // afresh.
    if (!Input::check(kControl)) SELECT_LIST.clear();
    for (const EntityPtr& e : SCREEN_LIST) {
        box.x = (e->get_x() - ZOD::camera->x) * fsx - 3;
        box.y = (e->get_y() - ZOD::camera->y) * fsy - 3;
        if (!rect.intersects(box)) continue;
        // A hit entity toggles, so a Control sweep over selected entities deselects them.
        auto at = std::find(SELECT_LIST.begin(), SELECT_LIST.end(), e);
        if (at != SELECT_LIST.end()) SELECT_LIST.erase(at);
        else SELECT_LIST.push_back(e);
    }
}

void Console::selectAll() {
    const std::size_t n = SELECT_LIST.size();
    SELECT_LIST.clear();
    if (n != SCREEN_LIST.size()) SELECT_LIST = SCREEN_LIST;
    renderEntities();
}

void Console::startSelection() {
    _selecting = true;
    // The box starts at the press point with no size; updateSelection stretches it to follow the
    // mouse.
    _entRect = Rectangle(Input::get_mouseFlashX(), Input::get_mouseFlashY(), 0, 0);
}

void Console::updateSelection() {
    _entRect.width = Input::get_mouseFlashX() - _entRect.x;
    _entRect.height = Input::get_mouseFlashY() - _entRect.y;
    Graphics& g = _entSelect->graphics();
    // Release applies the box and removes its outline; until then only the outline is redrawn.
    if (Input::mouseReleased) {
        selectEntities(_entRect);
        renderEntities();
        _selecting = false;
        g.clear();
    } else {
        g.clear();
        g.lineStyle(1, 0xFFFFFF);
        g.drawRect(_entRect.x, _entRect.y, _entRect.width, _entRect.height);
    }
}

void Console::startDragging() {
    _dragging = true;
    // Here _entRect keeps only the last mouse position, and each update moves by the change since
    // then.
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::updateDragging() {
    // Moves by the mouse change since last frame, truncated to whole pixels.
    moveSelected(static_cast<std::int32_t>(Input::get_mouseX() - _entRect.x),
                 static_cast<std::int32_t>(Input::get_mouseY() - _entRect.y));
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
    if (Input::mouseReleased) _dragging = false;
}

void Console::startPanning() {
    _panning = true;
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::updatePanning() {
    // The release frame still applies its last change before the pan ends.
    if (Input::mouseReleased) _panning = false;
    // The camera moves against the mouse (last minus current), so the scene follows the cursor.
    panCamera(static_cast<std::int32_t>(_entRect.x - Input::get_mouseX()),
              static_cast<std::int32_t>(_entRect.y - Input::get_mouseY()));
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::moveSelected(std::int32_t dx, std::int32_t dy) {
    // The list owns its entities, so one that has left its scene just moves off-stage.
    for (const EntityPtr& e : SELECT_LIST) {
        e->set_x(e->get_x() + dx);
        e->set_y(e->get_y() + dy);
    }
    // The engine renders first so moved entities show at once; the lists are then refetched, since
    // moves can bring entities onto or off the screen.
    if (ZOD::engine) ZOD::engine->render();
    renderEntities();
    updateEntityLists(true);
}

void Console::panCamera(std::int32_t dx, std::int32_t dy) {
    ZOD::camera->x += dx;
    ZOD::camera->y += dy;
    if (ZOD::engine) ZOD::engine->render();
    // A camera move changes which entities are on screen, so the lists are rebuilt before the
    // redraw.
    updateEntityLists(true);
    renderEntities();
}

void Console::setCamera(std::int32_t x, std::int32_t y) {
    ZOD::camera->x = x;
    ZOD::camera->y = y;
    // A zero pan runs only the render and list refresh for the new position.
    panCamera(0, 0);
}

void Console::updateKeyPanning() {
    // Each axis comes out as -1, 0 or 1, and opposite keys held together cancel out.
    ZOD::point.x = (Input::check(kRight) ? 1 : 0) - (Input::check(kLeft) ? 1 : 0);
    ZOD::point.y = (Input::check(kDown) ? 1 : 0) - (Input::check(kUp) ? 1 : 0);
    if (ZOD::point.x != 0 || ZOD::point.y != 0)
        panCamera(static_cast<std::int32_t>(ZOD::point.x), static_cast<std::int32_t>(ZOD::point.y));
}

void Console::updateKeyMoving() {
    // Uses pressed and not check, so moving steps once per key press while panning repeats every
    // held frame.
    ZOD::point.x = (Input::pressed(kRight) ? 1 : 0) - (Input::pressed(kLeft) ? 1 : 0);
    ZOD::point.y = (Input::pressed(kDown) ? 1 : 0) - (Input::pressed(kUp) ? 1 : 0);
    if (ZOD::point.x != 0 || ZOD::point.y != 0)
        moveSelected(static_cast<std::int32_t>(ZOD::point.x), static_cast<std::int32_t>(ZOD::point.y));
}

void Console::stepFrame() {
    if (ZOD::engine) {
        // One engine update and render, with the engine otherwise still halted.
        ZOD::engine->update();
        ZOD::engine->render();
    }
    updateEntityCount();
    updateEntityLists();
    renderEntities();
}

void Console::updateDebugRead() {
    const bool wide = get_width() >= BIG_WIDTH_THRESHOLD;
    const ScenePtr& scene = ZOD::get_scene();
    const double camX = scene ? scene->camera->x : 0, camY = scene ? scene->camera->y : 0;
    const double mouseX = ZOD::screen ? ZOD::screen->get_mouseX() : 0, mouseY = ZOD::screen ? ZOD::screen->get_mouseY() : 0;
    std::string& t = _scratch;
    t.clear();
    t += "Mouse: ";
    // The mouse in world terms: screen position plus the scene camera, truncated toward zero.
    t += std::to_string(static_cast<std::int64_t>(mouseX + camX));
    t += ", ";
    t += std::to_string(static_cast<std::int64_t>(mouseY + camY));
    t += "\nCamera: ";
    appendText(t, ZOD::camera->x);
    t += ", ";
    appendText(t, ZOD::camera->y);
    // Several selected entities show only a count; one shows its class and watched values.
    if (SELECT_LIST.size() > 1) {
        t += "\n\nSelected: ";
        t += std::to_string(SELECT_LIST.size());
    } else if (SELECT_LIST.size() == 1) {
        const Entity& e = *SELECT_LIST.front();
        t += "\n\n- ";
        t += e.className();
        t += " -\n";
        for (const std::string& name : WATCH_LIST) {
            // The stored value; a member that the class's table keeps as a property is
            // read through it rather than left out.
            std::optional<Value> v = reflect::getStored(e, name);
            if (!v) v = reflect::get(e, name);
            // Names the entity cannot supply, or that hold no value, are skipped.
            if (!v || std::holds_alternative<std::monostate>(*v)) continue;
            t += "\n";
            t += name;
            t += ": ";
            t += textOfValue(*v);
        }
    }
    // Unchanged text in an unchanged layout needs no new layout.
    if (t != _debReadText1->get_text() || wide != _debReadWide) {
        _debReadText1->set_text(t);
        // Follows set_text so the size is applied to the new text.
        _debReadText1->setTextFormat(wide ? format(16) : format(8));
        _debReadWide = wide;
    }
    // At least as wide as the heading, otherwise the text width plus 4 pixels of padding.
    _debReadText1->set_width(std::max(_debReadText0->get_width(), _debReadText1->get_textWidth() + 4));
    _debReadText1->set_height(_debReadText1->y + _debReadText1->get_textHeight() + 4);
    // Pins the panel to the bottom of the window as its text grows or shrinks.
    _debRead->y = std::trunc(get_height() - _debReadText1->get_height());
    Graphics& g = _debRead->graphics();
    g.clear();
    g.beginFill(0x000000, 0.75);
    drawTab(g, _debReadText0->get_width());
    // The body starts 20 pixels left of the panel, so only its right-hand corners show.
    g.drawRoundRect(-20, 20, _debReadText1->get_width() + 40, get_height() - _debRead->y, 40, 40);
}

// ---- output log, trace capture and read-outs ----------------------------------------

void Console::log(const std::vector<std::string>& values) {
    std::string text;
    // Values are joined with spaces and split at each newline into separate log lines. Example:
    // {"a", "b\nc"} adds "a b" and "c"; a trailing newline adds an empty line.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += ' ';
        text += values[i];
    }
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        LOG.push_back(text.substr(start, nl - start));
    LOG.push_back(text.substr(start));
    if (_enabled && _sprite->visible) updateLog();
}

void Console::watch(const std::vector<std::string>& names) {
    // Several names are all appended; a single name is appended, and an empty list appends an
    // empty name.
    if (names.size() > 1) WATCH_LIST.insert(WATCH_LIST.end(), names.begin(), names.end());
    else WATCH_LIST.push_back(names.empty() ? std::string() : names.front());
}

void Console::traceLog(const std::string& value, const std::string& className, std::optional<std::int32_t> lineNumber) {
    // Example: "Player(42): hit"; with no line number it reads "Player(null): hit".
    std::string line = className + "(" + (lineNumber ? std::to_string(*lineNumber) : std::string("null")) + "): " + value;
    printTraceLine(line);
    LOG.push_back(std::move(line));
    if (_enabled && _sprite->visible) updateLog();
}

void Console::setSelectable(bool value) {
    // Only these read-outs change here; updateLog sets the log text and headings itself.
    for (auto* t : {&_fpsReadText, &_fpsInfoText0, &_fpsInfoText1, &_memReadText, &_entReadText, &_debReadText1})
        (*t)->selectable = value;
}

void Console::updateLog() {
    // Height and bar height are recomputed from the window, but _logLines and _logBarGlobal keep
    // the values layoutLog gave them.
    _logHeight = get_height() - 60;
    _logBar.height = _logHeight - 8;
    Graphics& g = _logRead->graphics();
    g.clear();
    g.beginFill(0x000000, 0.75);
    drawTab(g, _logReadText0->get_width());
    const std::size_t length = LOG.size();
    if (_paused) {
        // Paused: a full-height panel below the top bar, with a scrollbar track on the left.
        _logRead->y = 40;
        g.drawRect(0, 20, get_width(), _logHeight);
        g.beginFill(0x202020, 1);
        g.drawRoundRect(_logBar.x, _logBar.y, _logBar.width, _logBar.height, 16, 16);
        // A negative line count counts as 0.
        const std::size_t shown = static_cast<std::size_t>(std::max(0, _logLines));
        if (length > shown) {
            g.beginFill(0xFFFFFF, 1);
            // The thumb travels the track minus its own size. Example: bar at y 24, height 532 and
            // scroll 0.5 give 24 + 2 + 516 × 0.5 = 284.
            g.drawRoundRect(_logBar.x + 2, std::trunc(_logBar.y + 2 + (_logBar.height - 16) * _logScroll), 12, 12, 12, 12);
        }
        // Only the shown lines are visited, however long the log has grown.
        std::string& t = _scratch;
        t.clear();
        if (length > 0) {
            const std::size_t first =
                length > shown ? static_cast<std::size_t>(std::floor(static_cast<double>(length - shown) * _logScroll + 0.5))
                               : 0;
            const std::size_t last = std::min(length, first + std::min(shown, length));
            for (std::size_t i = first; i < last; ++i) {
                t += LOG[i];
                t += '\n';
            }
        }
        setText(*_logReadText1, t);
        _logReadText1->set_height(_logHeight);
        _logReadText1->x = 32;
        _logReadText1->y = 24;
        setSelectable(true);
    } else {
        // Running: a one-line strip at the bottom showing only the newest entry.
        _logRead->y = get_height() - 40;
        _logReadText1->set_height(20);
        g.drawRect(0, 20, get_width(), 20);
        setText(*_logReadText1, length ? LOG.back() : std::string());
        _logReadText1->x = 2;
        _logReadText1->y = 21;
        setSelectable(false);
        // These two are outside setSelectable's list, so they are set here.
        _logReadText1->selectable = false;
        _debReadText0->selectable = false;
    }
}

void Console::startScrolling() {
    // A scroll starts only when the log is longer than the page and the press lands on the
    // scrollbar in stage coordinates.
    if (LOG.size() <= static_cast<std::size_t>(std::max(0, _logLines))) return;
    _scrolling = _logBarGlobal.contains(Input::get_mouseFlashX(), Input::get_mouseFlashY());
}

void Console::updateScrolling() {
    // Continues while the mouse is down; the mouse's y against the bar's top and bottom sets the
    // scroll position, and the page is redrawn each frame.
    _scrolling = Input::mouseDown;
    _logScroll = ZOD::scaleClamp(Input::get_mouseFlashY(), _logBarGlobal.y, _logBarGlobal.bottom(), 0, 1);
    updateLog();
}

std::string Console::megabytes(std::int64_t bytes) {
    // Rounds to two decimals. Example: 5,500,000 bytes is 5.2452 MB, which becomes 525 hundredths
    // and then 5.25; whole values print without a decimal part, as "2".
    const double m = std::trunc(std::floor(static_cast<double>(bytes) / 1024 / 1024 * 100 + 0.5)) / 100;
    return toText(m);
}

void Console::updateFPSRead() {
    std::string& t = _scratch;
    t = "FPS: ";
    // A non-finite frame rate shows as 0.
    t += std::to_string(static_cast<std::int64_t>(std::isfinite(ZOD::frameRate) ? std::trunc(ZOD::frameRate) : 0));
    setText(*_fpsReadText, t);
    // Fills the shared scratch string with two labelled millisecond lines, once for each
    // phase-time column.
    auto pair = [&](const char* a, double va, const char* b, double vb) {
        t = a;
        appendText(t, va);
        t += "ms\n";
        t += b;
        appendText(t, vb);
        t += "ms";
    };
    pair("Update: ", ZOD::_updateTime, "Render: ", ZOD::_renderTime);
    setText(*_fpsInfoText0, t);
    pair("Game: ", ZOD::_gameTime, "System: ", ZOD::_systemTime);
    setText(*_fpsInfoText1, t);
    // The "Mem: " label appears only in the wide layout, where there is room for it.
    t = get_width() >= BIG_WIDTH_THRESHOLD ? "Mem: " : "";
    t += megabytes(platform::System::totalMemory());
    t += "MB";
    setText(*_memReadText, t);
}

void Console::updateEntityCount() {
    std::string& t = _scratch;
    const ScenePtr& scene = ZOD::get_scene();
    t = std::to_string(scene ? scene->get_count() : 0);
    t += " Entities";
    // Unchanged text skips measuring and redrawing the tab.
    if (_entReadText->get_text() == t) return;
    _entReadText->set_text(t);
    // A count too long for the 100-pixel tab widens it to the left rather than lose its
    // end (up to the width of "0 Entities" the tab keeps its size). The widened tab also
    // takes the rounded corner's radius, so its first character stays off the corner.
    const double textWidth = std::ceil(_entReadText->get_textWidth());
    // Example: text 130 pixels wide widens the box to 130 + 2 + 20 = 152; any text up to 100
    // pixels keeps the 100-pixel box.
    const double fit = textWidth > kEntityTabWidth ? textWidth + 2 + kTabCornerRadius : kEntityTabWidth;
    if (fit != _entReadText->boxWidth()) {
        _entReadText->set_width(fit);
        _entRead->x = get_width() - fit;
        drawEntityTab();
    }
}

void Console::drawEntityTab() {
    Graphics& g = _entRead->graphics();
    g.clear();
    g.beginFill(0x000000, 0.5);
    // Drawn from y -20 and 20 pixels wider than the text box, so the top and the right end run
    // past the window edges and only the lower left corner shows.
    g.drawRoundRect(0, -20, _entReadText->get_width() + 20, 40, 2 * kTabCornerRadius, 2 * kTabCornerRadius);
}

}  // namespace vantrel::debug
