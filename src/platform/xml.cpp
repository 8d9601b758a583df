/*
 * Wraps pugixml. parse loads the text into a shared XmlDocumentData. Each XmlElement holds that
 * shared pointer plus an opaque pointer to a pugixml node, so nodes stay valid while any handle
 * lives. A handle with a null node answers "", false or an empty list.
 */
#include "platform/xml.hpp"

#include <pugixml.hpp>

namespace platform {

struct XmlDocumentData {
    pugi::xml_document doc;
};

namespace {
// Rebuilds a pugixml node view from the pointer that internal_object returned when the handle was
// made.
pugi::xml_node nodeOf(void* node) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(node)); }
}  // namespace

std::string XmlElement::name() const { return _node ? nodeOf(_node).name() : ""; }

bool XmlElement::exists(std::string_view attribute) const {
    // The view is copied into a std::string because pugixml takes a NUL-terminated name, which a
    // string_view need not be.
    return _node && nodeOf(_node).attribute(std::string(attribute).c_str());
}

std::string XmlElement::get(std::string_view attribute) const {
    if (!_node) return "";
    return nodeOf(_node).attribute(std::string(attribute).c_str()).value();
}

std::vector<XmlElement> XmlElement::elements() const {
    std::vector<XmlElement> out;
    if (!_node) return out;
    for (pugi::xml_node child : nodeOf(_node).children())
        if (child.type() == pugi::node_element) out.push_back(XmlElement(_doc, child.internal_object()));
    return out;
}

Xml Xml::parse(const std::string& text) {
    auto data = std::make_shared<XmlDocumentData>();
    Xml out;
    const pugi::xml_parse_result result = data->doc.load_buffer(text.data(), text.size());
    // On failure the parsed data is dropped, so _doc stays null and ok() is false.
    if (!result) {
        out._error = result.description();
        return out;
    }
    out._doc = std::move(data);
    return out;
}

XmlElement Xml::firstElement() const {
    if (!_doc) return {};
    // Top-level declarations, comments and processing instructions are skipped.
    for (pugi::xml_node child : _doc->doc.children())
        if (child.type() == pugi::node_element) return XmlElement(_doc, child.internal_object());
    return {};
}

}  // namespace platform
