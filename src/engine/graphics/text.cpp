/*
 * Lays text out in an off-screen text field and draws it into the source bitmap of an Image.
 * Construction goes through build, which fills in missing options, loads the font, measures the
 * text and makes the first bitmap (and, in HARDWARE mode, its region) before the Image part
 * exists; the private constructor then takes these over. After that each setter stores its value
 * and calls updateTextBuffer, which applies the format or the tagged styles, measures, grows the
 * bitmap when needed and redraws it through updateBuffer. The member table exposes the properties
 * by name to reflection.
 */
#include "engine/graphics/text.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>
#include <variant>

#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/atlas/atlas.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/font.hpp"

namespace vantrel::graphics {

namespace {

// An absent string becomes the empty Value, so an unset font or align reads as null.
Value optionalText(const std::optional<std::string>& v) { return v ? Value(*v) : Value(); }

// Plain fields and properties with matching getter and setter types map directly; richText, font
// and align need lambdas because they read or take optional strings.
const Member kTextMembers[] = {
    reflect::field<&Text::resizable>("resizable"),
    reflect::field<&Text::textWidth>("textWidth"),
    reflect::field<&Text::textHeight>("textHeight"),
    reflect::prop<&Text::get_text, &Text::set_text>("text"),
    Member{"richText", false, [](const Object& o) -> Value { return static_cast<const Text&>(o).get_richText(); },
           [](Object& o, const Value& v) {
               auto& t = static_cast<Text&>(o);
               // A null value (monostate) returns the text to plain mode; any other value is read
               // as tagged text.
               if (std::holds_alternative<std::monostate>(v))
                   t.set_richText(std::nullopt);
               else
                   t.set_richText(reflect::fromValue<std::string>(v));
           }},
    Member{"font", false, [](const Object& o) { return optionalText(static_cast<const Text&>(o).get_font()); },
           [](Object& o, const Value& v) { static_cast<Text&>(o).set_font(reflect::fromValue<std::string>(v)); }},
    reflect::prop<&Text::get_size, &Text::set_size>("size"),
    Member{"align", false, [](const Object& o) { return optionalText(static_cast<const Text&>(o).get_align()); },
           [](Object& o, const Value& v) { static_cast<Text&>(o).set_align(reflect::fromValue<std::string>(v)); }},
    reflect::prop<&Text::get_leading, &Text::set_leading>("leading"),
    reflect::prop<&Text::get_wordWrap, &Text::set_wordWrap>("wordWrap"),
    reflect::prop<&Text::get_color, &Text::set_color>("color"),
};

/// The font of the asset, else the engine's default font (each miss reports itself
/// once); null when neither loads.
platform::FontPtr loadFont(const std::string& asset) {
    // The default font is not asked for twice when the asset already was the default.
    if (auto font = platform::Assets::getFont(asset)) return font;
    if (asset == ZOD::defaultFont) return nullptr;
    return platform::Assets::getFont(ZOD::defaultFont);
}

std::optional<std::string> fontName(const platform::FontPtr& font) {
    return font ? std::optional<std::string>(font->fontName) : std::nullopt;
}

/// A byte index for the text field (whose indices are int), clamped to the text.
int fieldIndex(std::size_t i, std::size_t size) {
    // For example i = 10 with size 6 gives 6; the INT_MAX bound keeps the cast to int in range for
    // huge indices.
    return static_cast<int>(std::min<std::size_t>({i, size, static_cast<std::size_t>(INT_MAX)}));
}

// Read from the engine at each call, not stored.
bool hardwareMode() { return ZOD::get_renderMode() == RenderMode::HARDWARE; }

}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Text, Image, kTextMembers)

struct Text::Built {
    std::string text;
    std::int32_t width, height, color;
    bool resizable;
    std::shared_ptr<platform::TextField> field;
    platform::TextFormat format;
    platform::BitmapDataPtr bitmap;
    atlas::AtlasRegionPtr region;
};

platform::RegExp& Text::tag_re() {
    // One instance is shared by every Text, and so is its match state.
    static platform::RegExp re("<([^>]+)>([^(?:</)]+)</[^>]+>", "g");
    return re;
}

// Runs before the Image base exists, so everything the base constructor needs is made here. When
// options are given, their defaults are written into the caller's object.
Text::Built Text::build(const std::string& text, std::int32_t width, std::int32_t height, TextOptions* options) {
    TextOptions local;
    TextOptions& o = options ? *options : local;
    if (!o.font) o.font = ZOD::defaultFont;
    if (!o.size) o.size = 16;
    if (!o.align) o.align = "left";
    if (!o.color) o.color = 0xFFFFFF;
    if (!o.resizable) o.resizable = true;
    if (!o.wordWrap) o.wordWrap = false;
    if (!o.leading) o.leading = 0;

    Built b;
    b.text = text;
    b.color = *o.color;
    b.resizable = *o.resizable;
    const platform::FontPtr font = loadFont(*o.font);
    // The glyphs are drawn white until set_color in the constructor applies the chosen colour.
    b.format = platform::TextFormat(fontName(font), *o.size, 0xFFFFFF);
    b.format.align = *o.align;
    b.format.leading = *o.leading;
    b.field = std::make_shared<platform::TextField>();
    // The face of this file, whatever other faces of its family load later.
    b.field->setFace(font);
    b.field->set_wordWrap(*o.wordWrap);
    b.field->set_defaultTextFormat(b.format);
    b.field->set_text(text);
    b.field->selectable = false;
    // The first bitmap is cut to whole pixels; every later layout rounds up.
    b.width = width > 0 ? width : toInt32(b.field->get_textWidth() + 4);
    b.height = height > 0 ? height : toInt32(b.field->get_textHeight() + 4);
    b.bitmap = ZOD::createBitmap(b.width, b.height, true, 0);
    // The region is made from this bitmap, and the Prepared constructor adopts it, so it is
    // released with the image.
    if (hardwareMode()) b.region = atlas::Atlas::loadImageAsRegion(b.bitmap);
    return b;
}

Text::Text(const std::string& text, double x, double y, std::int32_t width, std::int32_t height,
           TextOptions* options)
    : Text(build(text, width, height, options), x, y) {}

Text::Text(Built&& b, double x_, double y_)
    : Image(Prepared{}, b.bitmap, b.region), resizable(b.resizable), _width(b.width), _height(b.height),
      _text(std::move(b.text)), _field(std::move(b.field)), _format(std::move(b.format)) {
    blit = !hardware();
    // The first layout runs with Image's default colour 0xFFFFFF, while the property fields
    // (_font, _size, _align, _leading, _wordWrap) stay unset.
    updateTextBuffer();
    // When the chosen colour equals that default, set_color returns at once and the text is laid
    // out only once.
    set_color(b.color);
    x = x_;
    y = y_;
}

Text::~Text() = default;

bool Text::hardware() const { return hardwareMode(); }

void Text::destroy() { Image::destroy(); }

std::int32_t Text::set_color(std::int32_t value) {
    // Alpha bits are dropped: 0x12345678 becomes 0x345678.
    value &= 0xFFFFFF;
    if (value == _color) return _color;
    _color = value;
    if (!hardware()) updateColorTransform();
    // The glyphs take the colour only at a layout: lay out now rather than show the
    // old colour until something else changes.
    if (_format.color != _color) updateTextBuffer();
    return _color;
}

void Text::updateColorTransform() {
    if (!_richText) {
        Image::updateColorTransform();
        return;
    }
    // With tagged text only alpha goes into the transform; the channels stay at 1, so styled spans
    // keep their own colours.
    if (_alpha == 1) {
        _tint = nullptr;
    } else {
        _colorTransform = platform::ColorTransform(1, 1, 1, _alpha);
        _tint = &_colorTransform;
    }
    // When the last layout already used the current colour, re-tinting the buffer is enough;
    // otherwise the text is laid out again.
    if (_format.color && *_format.color == _color)
        updateBuffer();
    else
        updateTextBuffer();
}

template <class P, class V, class Apply>
const P& Text::layOutOnChange(P& property, const V& value, Apply&& apply) {
    if (property == value) return property;
    property = value;
    apply();
    updateTextBuffer();
    return property;
}

bool Text::set_wordWrap(bool value) {
    return layOutOnChange(_wordWrap, value, [&] { _field->set_wordWrap(value); });
}

std::int32_t Text::set_leading(std::int32_t value) {
    return layOutOnChange(_leading, value, [&] { _format.leading = value; });
}

std::optional<std::string> Text::set_align(const std::string& value) {
    return layOutOnChange(_align, value, [&] { _format.align = value; });
}

std::int32_t Text::set_size(std::int32_t value) {
    return layOutOnChange(_size, value, [&] { _format.size = value; });
}

std::optional<std::string> Text::set_font(const std::string& value) {
    // _font holds the loaded font's name, not the asset identifier, so the comparison is with that
    // name.
    if (_font == value) return _font;
    const platform::FontPtr font = loadFont(value);
    // Null when neither the asset nor the default font loads; the field then gets a null face.
    _font = fontName(font);
    _format.font = _font;
    _field->setFace(font);
    updateTextBuffer();
    return _font;
}

std::string Text::set_richText(const std::optional<std::string>& value) {
    if (value == _richText) return get_richText();
    const bool wasPlain = !_richText;
    _richText = value;
    if (value && value->empty()) {
        _text.clear();
        _field->set_text("");
    }
    // Entering rich mode sets the format colour to -1, which no masked colour equals, so
    // updateColorTransform takes the full-layout branch.
    if (wasPlain && value) {
        _format.color = -1;
        updateColorTransform();
    } else {
        updateTextBuffer();
    }
    return get_richText();
}

std::string Text::set_text(const std::string& value) {
    // Only plain mode skips an unchanged text.
    if (!_richText && value == _text) return _text;
    _text = value;
    _field->set_text(value);
    if (!_richText)
        updateTextBuffer();
    else
        updateColorTransform();
    return _text;
}

void Text::addStyle(const std::string& tagName, const StyleType& params) {
    // The format is shared, not copied, and replaces any earlier style for the same tag name.
    _styles[tagName] = params.toTextformat();
    if (_richText) updateTextBuffer();
}

void Text::matchStyles() {
    // _text becomes a working copy of the tagged text; _richText keeps the original.
    _text = *_richText;
    platform::RegExp& re = tag_re();
    // The field gets every tag stripped at once ($2 is the inner part) and the base format over
    // its whole text before any span is styled.
    _field->set_text(re.replace(_text, "$2"));
    _field->setTextFormat(_format);
    const std::size_t fieldSize = _field->get_text().size();
    while (re.match(_text)) {
        const std::string name = re.matched(1), inner = re.matched(2);
        const auto [pos, len] = re.matchedPos();
        // Each matched span is replaced by its inner text in _text: for "<b>Hi</b> there" the
        // match is at 0 with length 9, _text becomes "Hi there", and the range 0 to 2 is styled.
        _text = _text.substr(0, pos) + inner + _text.substr(pos + len);
        auto style = _styles.find(name);
        // With nested or crossing tags the field's text and _text part ways: the range
        // stays within the field's text.
        if (style != _styles.end() && style->second)
            _field->setTextFormat(*style->second, fieldIndex(pos, fieldSize), fieldIndex(pos + inner.size(), fieldSize));
    }
}

void Text::updateTextBuffer() {
    _format.color = _color;
    if (!_richText)
        _field->setTextFormat(_format);
    else
        matchStyles();

    // The text is measured at the current width first, since wrapping depends on it, then the
    // field is narrowed to the measured width before the height is measured.
    _field->set_width(_width);
    textWidth = toInt32(std::ceil(_field->get_textWidth() + 4));
    _field->set_width(textWidth);
    textHeight = toInt32(std::ceil(_field->get_textHeight() + 4));
    _field->set_height(textHeight);
    // Only a resizable text grows; a non-resizable one keeps its size whatever the text measures.
    if (resizable) {
        _width = std::max(_width, textWidth);
        _height = std::max(_height, textHeight);
    }

    // A bitmap that is large enough is reused and cleared to transparent.
    if (_source && _source->width() >= _width && _source->height() >= _height) {
        _source->fillRect(_sourceRect, 0);
    } else {
        const int oldW = _source ? _source->width() : 0, oldH = _source ? _source->height() : 0;
        // Each axis takes the larger of the new and old sizes, so the bitmap never shrinks: old
        // 100×20 and needed 80×30 give 100×30.
        _source = ZOD::createBitmap(std::max(_width, oldW), std::max(_height, oldH), true, 0);
        _sourceRect = _source->rect();
        // The buffer must match the new source size.
        createBuffer();
        if (hardware()) {
            // Adopting the new region releases the old bitmap's one (once).
            adoptRegion(atlas::Atlas::loadImageAsRegion(_source));
        }
    }

    // The field spans the whole text area before it is drawn into the source.
    _field->set_width(_width);
    _field->set_height(_height);
    _source->draw(*_field);
    updateBuffer();
}

}  // namespace vantrel::graphics
