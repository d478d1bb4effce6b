// Compact text form of a content tree for comparisons in tests:
// words as written, quoted texts in <>, ^ before a first-of-line word, $ after a last-of-line
// word, blocks as {...} (kind 1) or (...) (kind 2).
#pragma once

#include "gctextcontent.h"

#include <string>

inline std::string dumpTree(gcTextContent* node)
{
    std::string out;
    if (!node || !node->getChilds())
        return out;
    for (const auto& child : *node->getChilds()) {
        if (!out.empty())
            out += ' ';
        if (auto* s = dynamic_cast<gcTextStringContent*>(child.get())) {
            if (s->isFirstOfLine())
                out += '^';
            out += s->isQuoted() ? "<" + s->getString() + ">" : s->getString();
            if (s->isLastOfLine())
                out += '$';
        } else if (auto* b = dynamic_cast<gcTextBlockContent*>(child.get())) {
            bool braces = b->getKind() == 1;
            out += braces ? "{" : "(";
            out += dumpTree(b);
            out += braces ? "}" : ")";
        }
    }
    return out;
}
