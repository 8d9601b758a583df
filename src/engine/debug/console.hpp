#pragma once
// The engine's in-game debug overlay: read-outs while the game runs; while paused, the
// full output log or a debug view of the current scene with selection, dragging, camera
// panning, single steps and a layer list. Created by the first read of ZOD::get_console()
// and shown by enable().
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/object.hpp"
#include "platform/display/bitmap.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel {
class Entity;
class Scene;
struct PosInfos;
}  // namespace vantrel

namespace vantrel::debug {

class LayerList;

/// Whether enable() routes trace output into the log. Only No leaves it alone.
enum class TraceCapture : std::int32_t { No = 0, Yes = 1 };
inline constexpr std::string_view kTraceCaptureName = "com.vantrel.debug.TraceCapture";

class Console : public Object, public std::enable_shared_from_this<Console> {
    VANTREL_OBJECT("com.vantrel.debug.Console")
public:
    using EntityPtr = std::shared_ptr<Entity>;

    /// At least this wide (when enable runs) gets the wide layout.
    static constexpr std::int32_t BIG_WIDTH_THRESHOLD = 420;

    /// Runs init. A subclass's override of init is not reached here: in C++ only
    /// Console's own version runs during its construction.
    Console();
    ~Console() override;

    // ---- creation, enabling, layout and modes ----
    /// Stores the key; the first successful call builds the overlay and puts it on the
    /// stage. Missing console bitmaps, or no stage yet, leave it disabled (a later call
    /// tries again); the first missing bitmap is named on standard error, once.
    virtual void enable(std::optional<TraceCapture> capture = std::nullopt, std::int32_t toggleKey = 192);
    /// The per-step work, run by the engine after the scene's update, also while paused.
    virtual void update();
    virtual void show();
    virtual void hide();
    /// The stage's "resize" listener: rebuilds the dimmed background at the window size.
    virtual void onResize();
    /// Sets up and returns the shared format (not a copy): callers copy it at once.
    virtual platform::TextFormat& format(std::int32_t size = 16, std::int32_t color = 0xFFFFFF,
                                         std::string_view align = "left");
    virtual void updateButtons();

    virtual bool get_visible() const;
    virtual bool set_visible(bool v);
    virtual bool get_paused() const { return _paused; }
    /// False and no change before enable.
    virtual bool set_paused(bool v);
    virtual bool get_debug() const { return _debug; }
    virtual bool set_debug(bool v);
    virtual bool set_debugDraw(bool v);
    /// The stage size in pixels.
    virtual std::int32_t get_width() const;
    virtual std::int32_t get_height() const;

    // ---- debug view ----
    virtual void updateEntityLists(bool fetch = true);
    virtual void renderEntities();
    /// Normalises `rect` in place, then selects (or with Control toggles) the on-screen
    /// entities whose 6 × 6 origin box it meets.
    virtual void selectEntities(platform::Rectangle& rect);
    virtual void selectAll();
    virtual void startSelection();
    virtual void updateSelection();
    virtual void startDragging();
    virtual void updateDragging();
    virtual void startPanning();
    virtual void updatePanning();
    virtual void moveSelected(std::int32_t dx, std::int32_t dy);
    virtual void panCamera(std::int32_t dx, std::int32_t dy);
    virtual void setCamera(std::int32_t x, std::int32_t y);
    virtual void updateKeyMoving();
    virtual void updateKeyPanning();
    /// One engine update and render while the engine stays paused.
    virtual void stepFrame();
    virtual void updateDebugRead();

    // ---- output log, trace capture and read-outs ----
    /// Appends the values joined by blanks, one log line per "\n"-separated piece.
    virtual void log(const std::vector<std::string>& values);
    virtual void watch(const std::vector<std::string>& names);
    /// The captured trace line "className(lineNumber): value"; also written to standard
    /// output. A missing line number reads "null".
    virtual void traceLog(const std::string& value, const std::string& className,
                          std::optional<std::int32_t> lineNumber);
    virtual void updateLog();
    virtual void startScrolling();
    virtual void updateScrolling();
    virtual void updateFPSRead();
    virtual void updateEntityCount();

    /// Megabytes of `bytes`, rounded half up to two decimals, as text.
    static std::string megabytes(std::int64_t bytes);

    // ---- state (readable by name through the member table) ----
    std::int32_t toggleKey = 0;
    bool debugDraw = true;
    bool _enabled = false;
    bool _bitmapsReported = false;  // the missing bitmap is named once
    bool _visible = false;
    bool _paused = false;
    bool _debug = false;
    bool _scrolling = false;
    bool _selecting = false;
    bool _dragging = false;
    bool _panning = false;
    platform::SpritePtr _sprite;
    platform::TextFormat _format;
    platform::BitmapPtr _back;
    platform::SpritePtr _fpsRead;
    platform::TextFieldPtr _fpsReadText;
    platform::SpritePtr _fpsInfo;
    platform::TextFieldPtr _fpsInfoText0;
    platform::TextFieldPtr _fpsInfoText1;
    platform::TextFieldPtr _memReadText;
    std::shared_ptr<LayerList> _layerList;
    platform::SpritePtr _logRead;
    platform::TextFieldPtr _logReadText0;
    platform::TextFieldPtr _logReadText1;
    std::int32_t _logHeight = 0;
    platform::Rectangle _logBar;
    platform::Rectangle _logBarGlobal;
    double _logScroll = 0;
    platform::SpritePtr _entRead;
    platform::TextFieldPtr _entReadText;
    platform::SpritePtr _debRead;
    platform::TextFieldPtr _debReadText0;
    platform::TextFieldPtr _debReadText1;
    platform::SpritePtr _butRead;
    platform::BitmapPtr _butDebug;
    platform::BitmapPtr _butOutput;
    platform::BitmapPtr _butPlay;
    platform::BitmapPtr _butPause;
    platform::BitmapPtr _butStep;
    platform::BitmapPtr _bmpLogo;
    platform::SpritePtr _entScreen;
    platform::SpritePtr _entSelect;
    platform::Rectangle _entRect;
    std::int32_t _logLines = 33;
    std::vector<std::string> LOG;
    std::map<std::int32_t, std::int32_t> LAYER_LIST;
    /// Owning references: an entity that left its scene stays valid while listed here.
    std::vector<EntityPtr> ENTITY_LIST;
    std::vector<EntityPtr> SCREEN_LIST;
    std::vector<EntityPtr> SELECT_LIST;
    std::vector<std::string> WATCH_LIST;

protected:
    virtual void init();

private:
    /// Loads the six console bitmaps; false (and nothing assigned) when one is missing.
    bool loadBitmaps();
    // The layout that enable builds, panel by panel.
    void buildLayout(bool wide);
    void layoutEntityCount();
    void layoutFrameRate(bool wide);
    void layoutPhaseTimes(bool wide);
    void layoutMemory(bool wide);
    void layoutLog(bool wide);
    void layoutDebugRead();
    void layoutButtons();
    /// Ends the pointer gestures of the paused view and clears the selection band.
    void endGestures();
    bool isSelected(const Entity& e) const;
    /// Sets the text only when it differs, so an unchanged read-out is not laid out again.
    static void setText(platform::TextField& field, const std::string& text);
    void setSelectable(bool value);
    void drawEntityTab();

    std::string _scratch;  // reused text buffer for the per-step read-outs
    /// The scene ENTITY_LIST was last fetched from: another scene is fetched again even
    /// with the same entity count.
    std::weak_ptr<Scene> _listedScene;
    bool _debReadWide = false;
};

}  // namespace vantrel::debug
