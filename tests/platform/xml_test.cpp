/*
 * Checks that parsing gives a document whose first element reads attributes by name (a missing one
 * reads as empty, like an empty one) and lists only its direct child elements in order, that bad
 * text gives an error and no element, and that elements outlive their document.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/xml.hpp"

namespace {

using platform::Xml;
using platform::XmlElement;

TEST(Xml, FirstElementAndItsChildElementsInOrder) {
    const Xml xml = Xml::parse(
        "<?xml version=\"1.0\"?><!-- lead --><root imagePath=\"a.png\" empty=\"\">text"
        "<b n=\"1\"/><!-- c --><a n=\"2\"><inner/></a>tail<b n=\"3\"/></root>");
    ASSERT_TRUE(xml.ok());
    const XmlElement root = xml.firstElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "root");
    EXPECT_EQ(root.get("imagePath"), "a.png");
    EXPECT_TRUE(root.exists("empty"));
    EXPECT_EQ(root.get("empty"), "");
    EXPECT_FALSE(root.exists("missing"));
    EXPECT_EQ(root.get("missing"), "");
    std::vector<std::string> names;
    // Appending "n" tells the two b children apart; text, the comment and the grandchild inner are
    // not listed.
    for (const XmlElement& e : root.elements()) names.push_back(e.name() + e.get("n"));
    EXPECT_EQ(names, (std::vector<std::string>{"b1", "a2", "b3"}));
}

TEST(Xml, BadTextGivesNoDocument) {
    // Empty text, a mismatched end tag, no element at all, and an unclosed attribute quote.
    for (const char* text : {"", "<a><b></a>", "just text", "<a x=\"1></a>"}) {
        const Xml xml = Xml::parse(text);
        EXPECT_FALSE(xml.ok()) << text;
        EXPECT_FALSE(xml.error().empty()) << text;
        EXPECT_FALSE(xml.firstElement()) << text;
    }
    const XmlElement none;
    EXPECT_FALSE(none.exists("x"));
    EXPECT_TRUE(none.elements().empty());
}

TEST(Xml, ElementsKeepTheirDocumentAlive) {
    std::vector<XmlElement> children;
    {
        const Xml xml = Xml::parse("<r><c v=\"kept\"/></r>");
        children = xml.firstElement().elements();
    }
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].get("v"), "kept");
}

}  // namespace
