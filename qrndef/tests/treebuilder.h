// Builds small content trees for tests: "a , \"Q\" , 0x10" gives a block holding a, ",", the
// quoted text Q, "," and 0x10 (words split at spaces; a word in double quotes is quoted).
#pragma once

#include "gctextcontent.h"

#include <memory>
#include <sstream>
#include <string>

inline std::unique_ptr<gcTextBlockContent> makeBlock(const std::string& items, int kind = 2)
{
    auto block = std::make_unique<gcTextBlockContent>(kind);
    std::istringstream in(items);
    std::string word;
    while (in >> word) {
        auto node = std::make_unique<gcTextStringContent>();
        bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
        node->setString(quoted ? word.substr(1, word.size() - 2) : word, quoted, false, false);
        block->addContent(std::move(node), block->getChilds());
    }
    return block;
}
