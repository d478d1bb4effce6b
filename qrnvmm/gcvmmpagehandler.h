// Visitor handed every page of a paged memory's walk, then one closing call.
#pragma once

class gcVMMPage;

class gcVMMPageHandler {
public:
    virtual ~gcVMMPageHandler() = default;
    // Visit of one page; false stops the walk.
    virtual bool handlePage(gcVMMPage*) { return true; }
    // Called once after the last page of a complete walk.
    virtual void finish() {}
};
