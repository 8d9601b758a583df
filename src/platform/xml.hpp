#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct XmlDocumentData;

/// One element of a parsed document; an empty handle converts to false. Handles keep
/// their document alive.
class XmlElement {
public:
    XmlElement() = default;
    explicit operator bool() const { return _node != nullptr; }
    std::string name() const;
    bool exists(std::string_view attribute) const;
    /// The attribute's text; "" when it is absent.
    std::string get(std::string_view attribute) const;
    /// The child elements in document order, whatever their tag.
    std::vector<XmlElement> elements() const;

private:
    friend class Xml;
    XmlElement(std::shared_ptr<const XmlDocumentData> doc, void* node) : _doc(std::move(doc)), _node(node) {}
    std::shared_ptr<const XmlDocumentData> _doc;
    void* _node = nullptr;
};

/// A parsed XML document.
class Xml {
public:
    /// An empty document (ok() false).
    Xml() = default;
    /// Parses the text; when it is not well-formed XML, ok() is false and error() says why.
    static Xml parse(const std::string& text);
    bool ok() const { return _doc != nullptr; }
    const std::string& error() const { return _error; }
    /// The document's first element (the root); empty when there is none.
    XmlElement firstElement() const;

private:
    std::shared_ptr<const XmlDocumentData> _doc;
    std::string _error;
};

}  // namespace platform
